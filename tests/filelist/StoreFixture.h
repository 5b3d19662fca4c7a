/*
 * Test fixture that builds a fresh store database in a temporary home through the data module's
 * start-up calls, then runs SQL on that connection. SetUp must create, open, read table names,
 * check tables and seed the extension table in that order, and any failure stops the test. Rows is
 * the one query path; Count and Exec are thin wrappers over it.
 */
#pragma once
// A fresh DB4.MDB made by the data module's own start-up operations, and quick reads of it.
#include "testsupport/TempHome.h"
#include "store/DataMod.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <gtest/gtest.h>

class StoreFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        QString err;
        const QString path = FHome.file(kDbFileName);
        ASSERT_TRUE(FDm.CreateDatabase(path, err)) << err.toStdString();
        ASSERT_TRUE(FDm.OpenDatabase(path, err)) << err.toStdString();
        QStringList names;
        ASSERT_TRUE(FDm.GetStoreTableNames(names, err)) << err.toStdString();
        ASSERT_TRUE(FDm.CheckTables(names, err)) << err.toStdString();
        ASSERT_TRUE(FDm.SeedAllExt(err)) << err.toStdString();
    }

    QSqlDatabase Db() const { return FDm.Connection(); }

    // Every row of a query, each as its list of values.
    QList<QVariantList> Rows(const QString& sql, const QVariantList& binds = {}) const {
        QSqlQuery q(Db());
        // Prepare or exec failures are reported but not fatal, and an empty list comes back.
        EXPECT_TRUE(q.prepare(sql)) << sql.toStdString();
        for (const QVariant& v : binds)
            q.addBindValue(v);
        EXPECT_TRUE(q.exec()) << sql.toStdString();
        QList<QVariantList> rows;
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i);
            rows << row;
        }
        return rows;
    }
    int Count(const QString& table) const {
        // The argument is pasted into the SQL, so it may carry a WHERE clause such as "fileext
        // WHERE fid = 1". With no row, value(0) is an invalid variant and the count reads 0.
        return Rows(QStringLiteral("SELECT COUNT(*) FROM ") + table).value(0).value(0).toInt();
    }
    void Exec(const QString& sql, const QVariantList& binds = {}) const { Rows(sql, binds); }

    TempHome FHome;
    TDm FDm;
};
