#include <QTest>

#include "data/pg_tools.h"

namespace {

PgClientTools Tools(int major) {
    const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin/").arg(major);
    return {major, bin + QStringLiteral("pg_dump"), bin + QStringLiteral("pg_restore")};
}

QList<PgClientTools> Installed(const QList<int>& majors) {
    QList<PgClientTools> installed;
    for (int major : majors) {
        installed << Tools(major);
    }
    return installed;
}

}  // namespace

// The rules that pick the server's tools and hand them the connection: no server needed.
class TestPgTools : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void versionsAreRead_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("major");
        QTest::newRow("debian") << "pg_dump (PostgreSQL) 15.18 (Debian 15.18-0+deb12u1)" << 15;
        QTest::newRow("plain") << "pg_restore (PostgreSQL) 17.2" << 17;
        QTest::newRow("old scheme") << "pg_dump (PostgreSQL) 9.6.24" << 9;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("another program") << "pg_dump 15.1" << 0;
    }
    void versionsAreRead() {
        QFETCH(QString, line);
        QFETCH(int, major);
        QCOMPARE(PgToolMajor(line), major);
    }

    // The same major when installed, else the oldest newer one; never an older one.
    void toolsAreChosenByTheServerVersion_data() {
        QTest::addColumn<QList<int>>("installed");
        QTest::addColumn<int>("server");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("same") << QList<int>{14, 15, 16} << 15 << 15 << QString();
        QTest::newRow("newer only") << QList<int>{17, 16} << 15 << 16 << QString();
        QTest::newRow("older only")
            << QList<int>{13, 14} << 15 << 0
            << QStringLiteral(
                   "数据库服务器是 PostgreSQL 15，本机的备份工具是 PostgreSQL 14，"
                   "不能备份更新版本的服务器。请安装 postgresql-client-15。");
        QTest::newRow("none")
            << QList<int>{} << 16 << 0
            << QStringLiteral(
                   "本机没有安装数据库备份工具（pg_dump、pg_restore），无法备份 "
                   "PostgreSQL 16 服务器上的数据库。请安装 postgresql-client-16。");
    }
    void toolsAreChosenByTheServerVersion() {
        QFETCH(QList<int>, installed);
        QFETCH(int, server);
        QFETCH(int, chosen);
        QFETCH(QString, refusal);
        const DbResult<PgClientTools> tools = ChoosePgClientTools(Installed(installed), server);
        if (refusal.isEmpty()) {
            QVERIFY2(tools.ok(), qPrintable(tools.error()));
            QCOMPARE(tools->major, chosen);
            QCOMPARE(tools->dump, Tools(chosen).dump);
        } else {
            QVERIFY(!tools.ok());
            QCOMPARE(tools.error(), refusal);
        }
    }

    // The password never reaches the command line; everything else that says where and who does.
    void theLoginKeepsThePasswordOffTheCommandLine_data() {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("password");
        QTest::newRow("password in the uri")
            << "postgresql://shop:s3cr%27et@db.example:5433/ruvaso?application_name=ruvaso"
            << QStringList{"host='db.example'", "port='5433'", "user='shop'", "dbname='ruvaso'",
                           "application_name='ruvaso-backup'"}
            << "s3cr'et";
        QTest::newRow("socket and passfile")
            << "postgresql:///shop?host=%2Ftmp%2Fa%20b&passfile=%2Fhome%2Fo%2F.pgpass"
            << QStringList{"host='/tmp/a b'", "dbname='shop'", "passfile='/home/o/.pgpass'"}
            << QString();
        QTest::newRow("connection string")
            << "host=/run/postgresql dbname='o\\'brien' password=pw"
            << QStringList{"host='/run/postgresql'", "dbname='o\\'brien'"} << "pw";
    }
    void theLoginKeepsThePasswordOffTheCommandLine() {
        QFETCH(QString, uri);
        QFETCH(QStringList, present);
        QFETCH(QString, password);
        const DbResult<PgToolLogin> login = PgToolLoginFor(uri, QStringLiteral("ruvaso-backup"));
        QVERIFY2(login.ok(), qPrintable(login.error()));
        for (const QString& part : present) {
            QVERIFY2(login->conninfo.contains(part), qPrintable(login->conninfo));
        }
        QVERIFY(!login->conninfo.contains(QLatin1String("password")));
        QVERIFY(login->conninfo.count(QLatin1String("application_name")) == 1);
        QCOMPARE(login->password, password);
        if (!password.isEmpty()) {
            QVERIFY(!login->conninfo.contains(password));
        }
        const PgToolLogin renamed = WithApplicationName(*login, QStringLiteral("ruvaso-restore-1"));
        QVERIFY(renamed.conninfo.contains(QLatin1String("application_name='ruvaso-restore-1'")));
        QCOMPARE(renamed.conninfo.count(QLatin1String("application_name")), 1);
    }

    void aBrokenUriIsRefused() {
        const DbResult<PgToolLogin> login = PgToolLoginFor(
            QStringLiteral("postgresql://host/x?nosuchoption=1"), QStringLiteral("t"));
        QVERIFY(!login.ok());
        QVERIFY2(login.error().startsWith(QStringLiteral("数据库连接参数有误：")),
                 qPrintable(login.error()));
    }

    // The tool finds the password in its environment, and only there.
    void theToolGetsThePasswordInItsEnvironment() {
        const PgToolLogin login{QStringLiteral("dbname='x'"), QStringLiteral("pa ss")};
        const PgToolRun run =
            RunPgTool(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"), QStringLiteral("printf %s \"$PGPASSWORD\"")}, login);
        QVERIFY2(run.ok, qPrintable(run.error));
        QCOMPARE(run.output, QByteArray("pa ss"));
    }

    void aFailingToolSaysItsFirstError() {
        const PgToolRun run = RunPgTool(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
             QStringLiteral("echo 'pg_restore: warning: w' >&2; echo 'pg_restore: error: bad "
                            "file' >&2; echo 'pg_restore: error: second' >&2; exit 1")},
            {});
        QVERIFY(!run.ok);
        QCOMPARE(run.error, QStringLiteral("pg_restore: error: bad file"));
        const PgToolRun missing = RunPgTool(QStringLiteral("/nonexistent/pg_dump"), {}, {});
        QVERIFY(!missing.ok);
        QVERIFY2(missing.error.contains(QLatin1String("/nonexistent/pg_dump")),
                 qPrintable(missing.error));
    }

    // A stopped run never starts; one that had to give up fails with the reason, however the
    // tool itself ended.
    void aToolThatMustGiveUpEnds() {
        std::atomic<bool> stop{true};
        QVERIFY(RunPgTool(QStringLiteral("/bin/sleep"), {QStringLiteral("30")}, {}, &stop).stopped);
        int polls = 0;
        const PgToolRun run =
            RunPgTool(QStringLiteral("/bin/sleep"), {QStringLiteral("1")}, {}, nullptr,
                      [&polls] { return ++polls < 3 ? QString() : QStringLiteral("等待超时"); });
        QVERIFY(!run.ok);
        QCOMPARE(run.error, QStringLiteral("等待超时"));
    }
};

QTEST_GUILESS_MAIN(TestPgTools)
#include "test_pg_tools.moc"
