// A second process on a SQLite file, for the maintenance tests:
//   lock <file>   holds an exclusive lock until its input closes
//   txn <file>    holds a write transaction until its input closes
//   write <file>  appends rows one transaction each until it is killed
// Prints "ready" once the lock or the first row is in place.
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const std::string mode = argv[1];
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(QString::fromLocal8Bit(argv[2]));
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        return 3;
    QSqlQuery q(db);
    if (mode == "lock" || mode == "txn") {
        if (!q.exec(mode == "lock" ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE")
            || !q.exec("CREATE TABLE IF NOT EXISTS HelperMark (n INTEGER)")
            || !q.exec("INSERT INTO HelperMark VALUES (1)"))
            return 4;
        std::printf("ready\n");
        std::fflush(stdout);
        std::string line;
        std::getline(std::cin, line);
        q.exec("ROLLBACK");
        return 0;
    }
    if (mode == "write") {
        q.exec("CREATE TABLE IF NOT EXISTS Written (ID INTEGER PRIMARY KEY, Idopont TEXT, AValue REAL, Pad TEXT)");
        QSqlQuery ins(db);
        ins.prepare("INSERT INTO Written (Idopont, AValue, Pad) VALUES ('2026-01-01 00:00:00', ?, ?)");
        const QString pad(200, QLatin1Char('x'));
        for (long i = 0;; ++i) {
            ins.bindValue(0, double(i));
            ins.bindValue(1, pad);
            if (!ins.exec())
                continue;
            if (i == 0) {
                std::printf("ready\n");
                std::fflush(stdout);
            }
            // As the logger does, with a breath between commits: a loop with
            // a short one starves every reader on a loaded machine (a commit
            // waits for its fsync while the reader's busy handler sleeps).
            QThread::msleep(5);
        }
    }
    return 2;
}
