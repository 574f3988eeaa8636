#include "results/DataLine.h"
#include "store/LabSender.h"
#include "store/LabStoreSource.h"
#include "tests/support/FlowHelpers.h"
#include "tests/support/LabTestStore.h"
#include "tests/support/PostgresCluster.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

namespace {
// A data file of `rows` breaks at 60 MPa/s.
void writeBreaks(const QString& path, int rows) {
    QByteArray bytes = DataLine::HeaderLine().toLatin1() + "\r\n";
    for (int n = 1; n <= rows; ++n)
        bytes +=
            QStringLiteral("%1,61.1,61.1,%2,6.45,60 MPa/s,101,1,3.1,0.1,60.1,0.2,12.1,26/12/07,11:%3:%4,,125 "
                           "500 0 72 3 0.5N/100 26/12/07 10:00:00 30.1mm/1.00\r\n")
                .arg(n)
                .arg(4700 + 3 * n)
                .arg(n / 60 % 60, 2, 10, QLatin1Char('0'))
                .arg(n % 60, 2, 10, QLatin1Char('0'))
                .toLatin1();
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// Copies a store with its write-ahead log, as a backup program copies a folder.
bool copyStoreBeside(const QString& from, const QString& to) {
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        QFile::remove(to + suffix);
        if (QFile::exists(from + suffix) && !QFile::copy(from + suffix, to + suffix))
            return false;
    }
    return true;
}

// Cuts the last entry (and the result it added) off a store and rewrites its chain's end, as
// someone with the file and an SQLite tool can.
bool cutStoreTail(const QString& path) {
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("cut"));
        db.setDatabaseName(path);
        QSqlQuery q(db);
        ok = db.open() &&
             q.exec(QStringLiteral("DELETE FROM results WHERE uuid = (SELECT result_uuid FROM events "
                                   "ORDER BY seq DESC LIMIT 1)")) &&
             q.exec(QStringLiteral(
                 "DELETE FROM placements WHERE result_uuid NOT IN (SELECT uuid FROM results)")) &&
             q.exec(QStringLiteral("DELETE FROM events WHERE seq = (SELECT max(seq) FROM events)")) &&
             q.exec(
                 QStringLiteral("UPDATE meta SET value = (SELECT hash FROM events ORDER BY seq DESC LIMIT 1) "
                                "WHERE key = 'chain_head'")) &&
             q.exec(QStringLiteral("UPDATE meta SET value = (SELECT count(*) FROM events) WHERE key = "
                                   "'chain_count'"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("cut"));
    return ok;
}
} // namespace

// A tester's store and the lab's copy of its trail through what a lab does with them: a store put
// back from a backup is told and loses nothing, a tail cut on either side is found from the other,
// and the command line never misleads (counts, codes, passwords).
class LabTrailTest : public QObject {
    Q_OBJECT
    PostgresCluster m_server;
    QString m_uri;

    QStringList in(const QTemporaryDir& dir, const QStringList& arguments) const {
        return QStringList{QStringLiteral("--settings"), dir.filePath(QStringLiteral("STAVELY.ini")),
                           QStringLiteral("--db"), m_uri} +
               arguments;
    }
    QString count(const QString& sql) { return m_server.sql(sql); }

private slots:
    void initTestCase() {
        STAVELY_START_POSTGRES(m_server);
        QCOMPARE(
            runProgram({QStringLiteral("--db-init"), QStringLiteral("--db"), m_server.adminUri()}).exitCode,
            0);
        m_uri = m_server.testerUri(QStringLiteral("rig"), QStringLiteral("pw"));
        QVERIFY(!m_uri.isEmpty());
    }

    void restoredStoreIsToldAndLosesNothing() {
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("D1.csv"));
        const QString store = dir.filePath(QStringLiteral("STAVELY-results.sqlite"));
        const QString backup = dir.filePath(QStringLiteral("backup.sqlite"));
        writeBreaks(data, 20);
        QCOMPARE(runProgram(in(dir, {QStringLiteral("--db-import"), data})).exitCode, 0);
        QVERIFY(copyStoreBeside(store, backup));
        writeBreaks(data, 30);
        ProgramRun run = runProgram(in(dir, {QStringLiteral("--db-import"), data}));
        QVERIFY2(run.out.endsWith(QStringLiteral("sent\t10\nentries sent\t10\nwaiting\t0\n")),
                 qPrintable(run.out));
        QVERIFY(QFile::permissions(store + QStringLiteral(".lab-sent")) ==
                (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser));

        // The store put back from the backup, five more breaks: its trail parts from the lab's at 21.
        QVERIFY(copyStoreBeside(backup, store));
        writeBreaks(data, 35);
        QCOMPARE(runProgram(in(dir, {QStringLiteral("--db-import"), data})).exitCode, 7);
        run = runProgram(in(dir, {QStringLiteral("--db-sync")}));
        QCOMPARE(run.exitCode, 7);
        QCOMPARE(run.out, QStringLiteral("sent\t0\nentries sent\t0\nwaiting\t15\n"));
        QVERIFY2(run.err.startsWith(QStringLiteral("The results store was restored from a backup or copied "
                                                   "from another PC: its audit trail and the lab database's "
                                                   "copy")) &&
                     run.err.contains(QStringLiteral("differ from entry 21 on.")),
                 qPrintable(run.err));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM stavely.results")), QStringLiteral("30"));
        // Nothing dropped: the store holds its 35 results, and both sides name the parting.
        run = runProgram({QStringLiteral("--settings"), dir.filePath(QStringLiteral("STAVELY.ini")),
                          QStringLiteral("--db-export"), dir.filePath(QStringLiteral("all.csv"))});
        QVERIFY2(run.out.startsWith(QStringLiteral("35 results written")), qPrintable(run.out + run.err));
        run = runProgram(in(dir, {QStringLiteral("--audit-verify")}));
        QCOMPARE(run.exitCode, 4);
        QVERIFY2(
            run.out.contains(QStringLiteral("the results store lacks entries up to 30 that the lab database "
                                            "holds and acknowledged")),
            qPrintable(run.out));

        // Brought up to date from the server's copy, the store sends on: every result once.
        run = runProgram(in(dir, {QStringLiteral("--db-restore")}));
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        run = runProgram(in(dir, {QStringLiteral("--db-sync")}));
        QVERIFY2(run.exitCode == 0 && run.out.endsWith(QStringLiteral("waiting\t0\n")),
                 qPrintable(run.out + run.err));
        QCOMPARE(count(QStringLiteral("SELECT count(*), count(DISTINCT specimen) FROM stavely.results")),
                 QStringLiteral("35|35"));
        run = runProgram(in(dir, {QStringLiteral("--audit-verify")}));
        QVERIFY2(run.exitCode == 0, qPrintable(run.out));
    }

    void aCutTailIsFoundFromTheOtherSide() {
        struct Cut {
            const char* where;
            QString expected;
        };
        for (const Cut& cut :
             {Cut{"server",
                  QStringLiteral("entry 8: missing; the server acknowledged the trail up to it, and its "
                                 "copy now ends at entry 7")},
              Cut{"server and its head",
                  QStringLiteral("the lab database lacks entry 8, which it acknowledged to "
                                 "this store: its copy was cut")},
              Cut{"store", QStringLiteral("the results store lacks entries up to 8")}}) {
            QTemporaryDir dir;
            const QString data = dir.filePath(QStringLiteral("E.csv"));
            writeBreaks(data, 8);
            QCOMPARE(runProgram(in(dir, {QStringLiteral("--db-import"), data})).exitCode, 0);
            LabTestStore store(dir.filePath(QStringLiteral("STAVELY-results.sqlite")));
            const QString instrument = store.instrument();
            const QString where = QLatin1String(cut.where);
            if (where.startsWith(QLatin1String("server"))) {
                m_server.sql(
                    QStringLiteral("DELETE FROM stavely.results WHERE uuid::text = (SELECT result_uuid FROM "
                                   "stavely.events WHERE instrument = '%1' AND seq = 8); DELETE FROM "
                                   "stavely.events WHERE instrument = '%1' AND seq = 8")
                        .arg(instrument));
                if (where.endsWith(QLatin1String("head")))
                    m_server.sql(QStringLiteral("UPDATE stavely.heads SET seq = 7, hash = (SELECT hash FROM "
                                                "stavely.events WHERE instrument = '%1' AND seq = 7) WHERE "
                                                "instrument = '%1'")
                                     .arg(instrument));
            } else {
                QVERIFY(cutStoreTail(store.path()));
                // The store alone cannot tell.
                const ProgramRun local =
                    runProgram({QStringLiteral("--settings"), dir.filePath(QStringLiteral("STAVELY.ini")),
                                QStringLiteral("--audit-verify")});
                QCOMPARE(local.exitCode, 0);
            }
            const ProgramRun run = runProgram(
                in(dir, {QStringLiteral("--audit-verify"), QStringLiteral("--instrument"), instrument}));
            QCOMPARE(run.exitCode, 4);
            QVERIFY2(run.out.contains(cut.expected), qPrintable(cut.where + QStringLiteral(": ") + run.out));
        }
    }

    void commandsSayWhatHappened() {
        QTemporaryDir dir;
        const QString settings = dir.filePath(QStringLiteral("STAVELY.ini"));
        const QString store = dir.filePath(QStringLiteral("STAVELY-results.sqlite"));
        struct Case {
            const char* name;
            QStringList arguments;
            int exitCode;
            QString out;         // the whole output, or empty when only the error is checked
            QString errContains; // empty: no error expected
        };
        const QString secret = QStringLiteral("S3cretPW");
        const std::vector<Case> cases{
            {"malformed URI",
             {QStringLiteral("--db"), QStringLiteral("postgresql://tester1:S3cretPW@localhost:5432x/results"),
              QStringLiteral("--db-sync")},
             2,
             QString(),
             QStringLiteral("tester1:***@localhost:5432x")},
            {"malformed pairs",
             {QStringLiteral("--db"), QStringLiteral("host=lab port='5432 password=S3cretPW"),
              QStringLiteral("--db-sync")},
             2,
             QString(),
             QStringLiteral("password=***")},
            {"no store, no server",
             {QStringLiteral("--db"), QStringLiteral("postgresql://rig@127.0.0.1:1/lab"),
              QStringLiteral("--db-sync")},
             5,
             QString(),
             QStringLiteral("cannot be reached")},
            {"no store",
             {QStringLiteral("--db"), m_uri, QStringLiteral("--db-sync")},
             0,
             QStringLiteral("sent\t0\nentries sent\t0\nwaiting\t0\n"),
             QString()},
        };
        for (const Case& c : cases) {
            const ProgramRun run =
                runProgram(QStringList{QStringLiteral("--settings"), settings} + c.arguments);
            QVERIFY2(run.exitCode == c.exitCode,
                     qPrintable(c.name + QStringLiteral(": ") + run.out + run.err));
            if (!c.out.isEmpty())
                QCOMPARE(run.out, c.out);
            QVERIFY2(c.errContains.isEmpty() ? run.err.isEmpty() : run.err.contains(c.errContains),
                     qPrintable(c.name + QStringLiteral(": ") + run.err));
            QVERIFY2(!run.err.contains(secret) && !run.out.contains(secret), c.name);
        }
        QVERIFY(!QFile::exists(store));

        // Audit entries count as sent, results as results.
        {
            LabTestStore tester(store);
            QVERIFY(tester.add(1));
            QVERIFY(tester.db().addEvent(QStringLiteral("calibration"), QStringLiteral("load cell"),
                                         QStringLiteral("0.0122"), QStringLiteral("0.0123")));
        }
        ProgramRun run = runProgram(in(dir, {QStringLiteral("--db-sync")}));
        QCOMPARE(run.out, QStringLiteral("sent\t1\nentries sent\t2\nwaiting\t0\n"));
        {
            LabTestStore tester(store);
            QVERIFY(tester.db().addEvent(QStringLiteral("option"), QStringLiteral("units"),
                                         QStringLiteral("N"), QStringLiteral("gf")));
        }
        run = runProgram(in(dir, {QStringLiteral("--db-sync")}));
        QCOMPARE(run.out, QStringLiteral("sent\t0\nentries sent\t1\nwaiting\t0\n"));

        // A store that cannot be read: the documented code, no count.
        for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(store + suffix);
        QFile broken(store);
        QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write(QByteArray(8192, 'x'));
        broken.close();
        run = runProgram(in(dir, {QStringLiteral("--db-sync")}));
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.startsWith(QStringLiteral("The results store cannot be read")), qPrintable(run.err));

        // The status bar never counts "0 waiting" from a store it cannot read.
        QString error;
        LabSender sender(
            *LabAddress::parse(m_uri, &error),
            [store] { return std::unique_ptr<LabSource>(new LabStoreSource(store)); },
            LabSender::Timing{50, 100, 400});
        sender.start();
        QTRY_VERIFY_WITH_TIMEOUT(sender.status().known, 10000);
        QVERIFY2(sender.status().text().startsWith(
                     QStringLiteral("Lab database: nothing sent (The results store cannot be read")),
                 qPrintable(sender.status().text()));
    }
};

STAVELY_TEST(LabTrailTest)
#include "LabTrailTest.moc"
