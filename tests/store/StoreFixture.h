#pragma once
// A fresh program folder with a TDm, and small helpers to look into the database file
// through a second connection of our own.
#include "store/DataMod.h"
#include "testsupport/TempHome.h"
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>

// The closing block every fatal start-up text ends with.
inline QString ClosingBlock() {
    return QStringLiteral(
        "\r\n\r\n选择“是”：将退出程序，同时可查看该错误的相关解决方法；\r\n选择“否”：将退出程序。"
        "\r\n\r\n请尝试我们提供的解决方法处理一下，再重新打开软件，如果仍然无法运行，请联系我们协助解决！");
}

// A raw connection to a database file, closed and removed with the object.
class TRawDb {
  public:
    explicit TRawDb(const QString& path) : FName(QUuid::createUuid().toString()) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FName);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=100"));
        EXPECT_TRUE(db.open());
    }
    ~TRawDb() {
        { QSqlDatabase::database(FName, false).close(); }
        QSqlDatabase::removeDatabase(FName);
    }
    TRawDb(const TRawDb&) = delete;
    TRawDb& operator=(const TRawDb&) = delete;
    QSqlDatabase Db() const { return QSqlDatabase::database(FName, false); }
    void Exec(const QString& sql) const {
        QSqlQuery q(Db());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    QVariant Scalar(const QString& sql) const {
        QSqlQuery q(Db());
        if (!q.exec(sql) || !q.next()) return {};
        return q.value(0);
    }
    QStringList Column(const QString& sql) const {
        QSqlQuery q(Db());
        QStringList out;
        if (!q.exec(sql)) return {QStringLiteral("error: ") + q.lastError().text()};
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    QStringList Columns(const QString& table) const {
        return Column(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table));
    }

  private:
    QString FName;
};

class StoreTest : public ::testing::Test {
  protected:
    void SetUp() override { FDm = std::make_unique<TDm>(); }
    QString DbPath() const { return FHome.file(kDbFileName); }
    // The start-up sequence on the program folder's database.
    void Start() {
        QString err;
        ASSERT_TRUE(FDm->PrepareDatabase(DbPath(), err)) << err.toStdString();
        ASSERT_TRUE(err.isEmpty());
    }
    TDm& Dm() { return *FDm; }

    TempHome FHome;
    std::unique_ptr<TDm> FDm;
};
