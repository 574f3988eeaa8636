#include "store/LabAddress.h"
#include "tests/support/TestRegistry.h"

#include <QSqlDatabase>
#include <QTest>

// Lab database addresses as a lab writes them: URIs and connection strings reach the driver whole, and
// a password never gets into the settings.
class LabAddressTest : public QObject {
    Q_OBJECT
private slots:
    void addresses_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("parts"); // host|port|dbname|user|options, or the error
        QTest::newRow("uri") << "postgresql://tester3@labserver/results?sslmode=verify-full"
                             << "labserver|-1|results|tester3|connect_timeout='5';sslmode='verify-full'";
        QTest::newRow("uri with port and encoded parts")
            << "postgres://lab%20user@10.0.0.7:5433/res%2Fults?application_name=rig%202&connect_timeout=2"
            << "10.0.0.7|5433|res/ults|lab user|application_name='rig 2';connect_timeout='2'";
        QTest::newRow("keywords with quotes")
            << "host=labserver  port = 5432 dbname='lab results' user=o\\'brien "
               "sslrootcert='/etc/ssl/lab\\'s.pem'"
            << "labserver|5432|lab results|o'brien|connect_timeout='5';sslrootcert='/etc/ssl/lab\\'s.pem'";
        QTest::newRow("service file") << "service=lab"
                                      << "|-1|||connect_timeout='5';service='lab'";
        QTest::newRow("password in uri") << "postgresql://tester3:hunter2@labserver/results"
                                         << "The lab database address must not hold a password: put it in "
                                            "~/.pgpass (or the file PGPASSFILE "
                                            "names) instead.";
        QTest::newRow("password keyword") << "host=lab password=x"
                                          << "The lab database address must not hold a password: put it in "
                                             "~/.pgpass (or the file PGPASSFILE names) instead.";
        QTest::newRow("typing error") << "host=lab sslmod=require"
                                      << "The lab database address names an unknown setting \"sslmod\".";
        QTest::newRow("unclosed quote")
            << "host='lab"
            << "The lab database address is not a PostgreSQL connection string or "
               "URI (at \"host='lab\").";
        QTest::newRow("bad port")
            << "host=lab port=99999"
            << "The lab database address is not a PostgreSQL connection string or URI (at "
               "\"port=99999\").";
        // The driver's C library would end the value at the NUL and take port 5432.
        QTest::newRow("NUL in a value")
            << QStringLiteral("host=lab port=5432") + QChar(0) + QStringLiteral("x")
            << "The lab database address is not a PostgreSQL connection string or URI (at "
               "\"port=5432\\x00x\").";
        QTest::newRow("NUL in a uri") << "postgresql://lab/results?application_name=a%00b"
                                      << "The lab database address is not a PostgreSQL connection string "
                                         "or URI (at \"application_name=a\\x00b\").";
    }
    void addresses() {
        QFETCH(QString, text);
        QFETCH(QString, parts);
        QString error;
        const std::optional<LabAddress> address = LabAddress::parse(text, &error);
        if (!address) {
            QCOMPARE(error, parts);
            return;
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("address-test"));
        address->configure(db);
        const QString got = QStringList{db.hostName(), QString::number(db.port()), db.databaseName(),
                                        db.userName(), db.connectOptions()}
                                .join(QLatin1Char('|'));
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("address-test"));
        QCOMPARE(got, parts);
    }
    // Every message built from an address shows it without its password, however the address is broken.
    void passwordsNeverShown_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown"); // part of the message
        QTest::newRow("bad port") << "postgresql://tester1:S3cretPW@localhost:5432x/results"
                                  << "postgresql://tester1:***@localhost:5432x/results";
        QTest::newRow("@ in the password") << "postgresql://tester1:S3cr@tPW@lab:x/results"
                                           << "tester1:***@lab:x/results";
        QTest::newRow("quote left open") << "host=lab port='1 password='S3cret\\\\'PW'"
                                         << "password=***";
        QTest::newRow("in a URI's query") << "postgresql://lab/results?password=S3cretPW&port=x"
                                          << "must not hold a password";
    }
    void passwordsNeverShown() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QString error;
        QVERIFY(!LabAddress::parse(text, &error));
        QVERIFY2(error.contains(shown), qPrintable(error));
        for (const char* secret : {"S3cret", "S3cr@tPW", "tPW"})
            QVERIFY2(!error.contains(QLatin1String(secret)), qPrintable(error));
        QVERIFY(!LabAddress::Masked(text).contains(QLatin1String("S3cr")));
    }
};

STAVELY_TEST(LabAddressTest)
#include "LabAddressTest.moc"
