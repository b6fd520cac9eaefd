#include <QTest>
#include <cstring>
#include <vector>

#include "app/command_line.h"

// A password given in a --database URL leaves the process's visible arguments and reaches the
// client library through the environment instead.
class TestHiddenPassword : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { qunsetenv("PGPASSWORD"); }

    void thePasswordLeavesTheUrl_data() {
        QTest::addColumn<QByteArray>("uri");
        QTest::addColumn<QByteArray>("kept");
        QTest::addColumn<QByteArray>("password");
        QTest::newRow("user and password")
            << QByteArray("postgresql://kasse:geheim@host:5432/shop")
            << QByteArray("postgresql://kasse@host:5432/shop") << QByteArray("geheim");
        QTest::newRow("encoded") << QByteArray("postgres://kasse:a%40b%3Ac@host/shop")
                                 << QByteArray("postgres://kasse@host/shop") << QByteArray("a@b:c");
        QTest::newRow("in the query, first")
            << QByteArray("postgresql:///shop?password=pw1&host=/run/postgresql")
            << QByteArray("postgresql:///shop?host=/run/postgresql") << QByteArray("pw1");
        QTest::newRow("in the query, later")
            << QByteArray("postgresql:///shop?host=/run/postgresql&password=pw2")
            << QByteArray("postgresql:///shop?host=/run/postgresql") << QByteArray("pw2");
        QTest::newRow("keywords") << QByteArray("host=h dbname=shop password='it\\'s'")
                                  << QByteArray("host=h dbname=shop") << QByteArray("it's");
        QTest::newRow("no password") << QByteArray("postgresql://kasse@host/shop")
                                     << QByteArray("postgresql://kasse@host/shop") << QByteArray();
    }
    void thePasswordLeavesTheUrl() {
        QFETCH(QByteArray, uri);
        QFETCH(QByteArray, kept);
        QFETCH(QByteArray, password);
        QByteArray found;
        QCOMPARE(WithoutPassword(uri, &found), kept);
        QCOMPARE(found, password);
    }

    // The argument's own memory, which the process list shows, no longer holds the password.
    void theArgumentsAreBlanked() {
        std::vector<QByteArray> storage = {
            "ruvaso",     "--database", "postgresql://kasse:geheim@host/shop",
            "--data-dir", "/tmp/x",     "--database=postgresql://b:zweites@h/s"};
        std::vector<char*> argv;
        std::vector<size_t> lengths;
        for (QByteArray& argument : storage) {
            argv.push_back(argument.data());
            lengths.push_back(size_t(argument.size()));
        }
        HideDatabasePassword(int(argv.size()), argv.data());
        for (size_t i = 0; i < argv.size(); ++i) {
            const QByteArray memory(argv[i], qsizetype(lengths[i]));
            QVERIFY2(!memory.contains("geheim") && !memory.contains("zweites"), memory.constData());
        }
        QCOMPARE(QByteArray(argv[2]), QByteArray("postgresql://kasse@host/shop"));
        QCOMPARE(QByteArray(argv[5]), QByteArray("--database=postgresql://b@h/s"));
        QCOMPARE(QByteArray(argv[4]), QByteArray("/tmp/x"));
        // The last one given is the one the program uses.
        QCOMPARE(qgetenv("PGPASSWORD"), QByteArray("zweites"));
    }
};

QTEST_GUILESS_MAIN(TestHiddenPassword)
#include "test_hidden_password.moc"
