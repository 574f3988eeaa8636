#include "params/frmOptions.h"
#include "store/LabAddress.h"
#include "store/LabTexts.h"
#include "tests/params/TableFixture.h"
#include "tests/support/TestRegistry.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

// The option "Lab database" as the operator types it: an address with a password or a typing error is
// refused where it is typed and never reaches the settings; a good one is kept and restarts the sending.
class LabOptionTest : public QObject {
    Q_OBJECT
private slots:
    void typedAddressesAreCheckedAndKept() {
        TableFixture f;
        f.table.Walk(ParamAction::Load);
        int restarts = 0;
        frmOptions::Hooks hooks;
        hooks.CheckLabDatabase = [](const QString& text) {
            QString error;
            return LabAddress::parse(text, &error) ? QString() : error;
        };
        hooks.LabDatabaseChanged = [&restarts] { ++restarts; };
        frmOptions window(f.p, f.table, f.path(QStringLiteral("Sounds")), hooks);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.lblLabDatabase->text(), QStringLiteral("Results are kept on this computer only."));

        auto type = [&window](const QString& text) {
            window.txtLabDatabase->setFocus();
            window.txtLabDatabase->selectAll();
            QTest::keyClicks(window.txtLabDatabase, text);
            QTest::keyClick(window.txtLabDatabase, Qt::Key_Return);
        };
        type(QStringLiteral("postgresql://tester3:hunter2@labserver/results"));
        QCOMPARE(window.lblLabDatabase->text(), LabTexts::PasswordInAddress);
        QCOMPARE(f.p.LabDatabase, QString());
        QCOMPARE(restarts, 0);

        const QString address = QStringLiteral("postgresql://tester3@labserver/results?sslmode=verify-full");
        type(address);
        QCOMPARE(f.p.LabDatabase, address);
        QCOMPARE(restarts, 1);
        QCOMPARE(window.lblLabDatabase->text(),
                 QStringLiteral("Results are kept on this computer and sent to the lab database."));

        f.table.Walk(ParamAction::Save);
        f.store.sync();
        QCOMPARE(f.stored(QStringLiteral("LabDatabase")), address);
        QVERIFY(!f.readFile(QStringLiteral("Corvane.ini")).contains("hunter2"));
    }
};

STAVELY_TEST(LabOptionTest)
#include "LabOptionTest.moc"
