#pragma once
// The six tables of DB4.MDB with their columns in order, in SQLite's dialect.
#include <QList>
#include <QString>
#include <QStringList>

struct TColumnDef {
    QString Name;
    QString Type; // declared type; booleans are INTEGER-like and hold -1/0
};

// The store's tables in start-up order: file, fileext, allext, templet, font, img.
const QStringList& StoreTables();
// The columns of one of those tables (case-insensitive name), ID first; empty for another name.
QList<TColumnDef> StoreColumns(const QString& table);
// The columns a file made by an earlier layout may lack and the upgrade adds: every column
// of the record tables (templet, font, img) but the key; none for the other tables.
QList<TColumnDef> UpgradeColumns(const QString& table);
// "CREATE TABLE <table> (...)" for one of the six tables; empty for another name.
QString CreateTableSql(const QString& table);
