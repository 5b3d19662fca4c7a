/*
 * Finds a stored template by name, or the default or first one when no name is given, then reads
 * its row and its watermarks into a template state. FindTemplate only resolves the ID.
 * LoadStoredTemplate then reads the full row, loads every watermark kind through ReadMarks, and
 * copies the three point pairs kept in the row.
 */
#include "app/TemplateLoad.h"
#include "store/DataMod.h"
#include "store/Records.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
bool FindTemplate(TDm& dm, const QString& name, qint32& id, QString& err) {
    QSqlQuery q(dm.Connection());
    // A null name and an empty one differ here: an empty name is looked up as a literal name, not
    // as the default.
    if (!name.isNull()) {
        q.prepare(QStringLiteral("SELECT ID FROM templet WHERE name=? ORDER BY ID LIMIT 1"));
        q.addBindValue(name);
    } else {
        id = dm.GetDefaultId(vkTemplet);
        // A default ID of 0 means none is set, so the template with the lowest ID is taken
        // instead.
        if (id != 0) return true;
        q.prepare(QStringLiteral("SELECT ID FROM templet ORDER BY ID LIMIT 1"));
    }
    if (!q.exec()) {
        err = QStringLiteral("读取模板失败：%1").arg(q.lastError().text());
        return false;
    }
    if (!q.next()) {
        err = name.isNull() ? QStringLiteral("数据库中没有模板。")
                            : QStringLiteral("没有名为“%1”的模板。").arg(name);
        return false;
    }
    id = q.value(0).toInt();
    return true;
}
} // namespace

bool LoadStoredTemplate(TDm& dm, const QString& name, TTemplateState& st, QString& err) {
    qint32 id = 0;
    if (!FindTemplate(dm, name, id, err)) return false;
    QSqlQuery q(dm.Connection());
    q.prepare(QStringLiteral("SELECT * FROM templet WHERE ID=?"));
    q.addBindValue(id);
    if (!q.exec() || !q.next()) {
        err = QStringLiteral("读取模板失败：%1").arg(q.lastError().text());
        return false;
    }
    st.Templet = TempletFromRecord(q.record());
    if (!ReadMarks(dm, st, id, vkAll, err)) return false;
    st.MarkDrawMode = mdAll;
    const TTemplet& t = st.Templet;
    // The three points come from the row's PD1, PD2 and PD3 columns, in that order.
    st.FPointDatas = {QPointF(t.PD1X, t.PD1Y), QPointF(t.PD2X, t.PD2Y), QPointF(t.PD3X, t.PD3Y)};
    return true;
}
