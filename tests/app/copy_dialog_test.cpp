// SPDX-License-Identifier: GPL-3.0-or-later
// 写入U盘: the target list, the copy with its cancel, and the outcome box with 安全移除.
// Folders stand in for drives; the copy itself is the core's, on real files.
#include <atomic>
#include <cerrno>
#include <memory>

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "copy/copy_texts.h"
#include "copy_dialog.h"
#include "sha256.h"
#include "support/bundle_kit.h"
#include "support/gate.h"
#include "support/temp_folder.h"

namespace {

// What one recorded message box showed: its icon, main text, informative text as details, and its
// button labels in the box's order.
struct Shown {
    QMessageBox::Icon icon;
    QString text;
    QString details;
    QStringList buttons;
};

// Builds a bundle with kit::Bundle holding one video of 200000 'v' bytes and returns the bundle's
// bytes.
std::string SmallBundle() {
    kit::Bundle bundle;
    bundle.videos = {{"TavroVideo0.mp4", std::string(200000, 'v')}};
    return bundle.Build();
}

// A fake removable drive on a plain folder; 8u << 20 gives 8 MiB in all and 4u << 20 gives 4 MiB
// free, room enough for the small bundle.
RemovableDrive Drive(const std::string& mountPoint, const char* label) {
    RemovableDrive drive;
    drive.mountPoint = mountPoint;
    drive.label = label;
    drive.fileSystem = "vfat";
    drive.size = 8u << 20;
    drive.freeBytes = 4u << 20;
    return drive;
}

}  // namespace

// Dialog tests on a real bundle in a temporary folder, with drives, message boxes and ejection
// replaced by stubs that record what happened.
class CopyDialogTest : public QObject {
    Q_OBJECT

private:
    // A dialog on the bundle, with the given drives, whose boxes are recorded (and
    // answered with the button named click, when there is one).
    std::unique_ptr<CCopyDialog> Make(std::vector<RemovableDrive> drives, QString click = {}) {
        // Every dialog uses the fixture's single m_runner and the bundle path that init wrote.
        auto dialog = std::make_unique<CCopyDialog>(m_bundle, m_runner);
        // The drive list is captured by value, so the lister returns the same list however often
        // the dialog asks.
        dialog->SetDriveLister([drives]() -> Result<std::vector<RemovableDrive>> { return drives; });
        // The presenter records the box instead of running it; with click set, it presses the
        // button whose text matches, which is how the test answers boxes like the 安全移除 offer.
        dialog->SetBoxPresenter([this, click](QMessageBox& box) {
            Shown shown{box.icon(), box.text(), box.informativeText(), {}};
            for (QAbstractButton* button : box.buttons()) {
                shown.buttons << button->text();
                if (!click.isEmpty() && button->text() == click) button->click();
            }
            m_boxes.push_back(shown);
        });
        // The ejector stub only records the mount point and returns a message containing 可以拔出,
        // which the dialog is expected to show in a second box.
        dialog->SetEjector([this](const RemovableDrive& drive) -> Result<std::string> {
            m_ejected.push_back(drive.mountPoint);
            return std::string("现在可以拔出U盘了（") + drive.label + "）";
        });
        dialog->show();
        return dialog;
    }
    static QPushButton* Button(CCopyDialog& dialog, const char* name) { return dialog.findChild<QPushButton*>(name); }
    static QListWidget* Targets(CCopyDialog& dialog) { return dialog.findChild<QListWidget*>("targets"); }

    // Shared by every test in the class; init resets everything else per test.
    CJobRunner m_runner;
    std::unique_ptr<CTempFolder> m_source;
    std::string m_bundle, m_bytes;
    std::vector<Shown> m_boxes;
    std::vector<std::string> m_ejected;

private slots:
    // init runs before each test, so m_boxes and m_ejected counts refer to the current test only.
    void init() {
        m_source = std::make_unique<CTempFolder>();
        m_bytes = SmallBundle();
        // Write returns the path of the written file; m_bytes is kept so copies can be compared
        // byte for byte.
        m_bundle = m_source->Write("TavroUpdate.zip", m_bytes);
        m_boxes.clear();
        m_ejected.clear();
    }

    // One drive is picked at once; the copy ends in a box with its path, size and
    // SHA-256 prefix, and 安全移除 powers the drive off and says it may be pulled out.
    void verifiedCopyOffersSafeRemoval() {
        CTempFolder stick;
        // Passing kEjectText as click means the first outcome box gets its 安全移除 pressed, so the
        // ejector runs.
        auto dialog = Make({Drive(stick.Path(), "STICK")}, QString::fromUtf8(CCopyDialog::kEjectText));
        QCOMPARE(Targets(*dialog)->count(), 1);
        QVERIFY(Targets(*dialog)->item(0)->text().contains("STICK"));
        QVERIFY(Button(*dialog, "start")->isEnabled());
        Button(*dialog, "start")->click();
        // Copying() is already true right after start: the copy runs in the background while the
        // target list is locked and the cancel button reads 取消.
        QVERIFY(dialog->Copying());
        QVERIFY(!Targets(*dialog)->isEnabled());
        QCOMPARE(Button(*dialog, "cancel")->text(), QString::fromUtf8(CCopyDialog::kCancelText));
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->Copying(), 20000);

        // Two boxes: the verified outcome first, then the one showing the ejector's message.
        QCOMPARE(m_boxes.size(), std::size_t{2});
        QCOMPARE(m_boxes[0].icon, QMessageBox::Information);
        QCOMPARE(m_boxes[0].text, QString::fromUtf8(CCopyDialog::kVerifiedText));
        QVERIFY(m_boxes[0].details.contains(QString::fromStdString(stick.Path("TavroUpdate.zip"))));
        // Only the first 16 hex characters of the SHA-256 are expected in the details.
        QVERIFY(m_boxes[0].details.contains(QString::fromStdString(Sha256Hex(m_bytes.data(), m_bytes.size()).substr(0, 16))));
        QVERIFY(m_boxes[0].buttons.contains(QString::fromUtf8(CCopyDialog::kEjectText)));
        QCOMPARE(m_ejected, std::vector<std::string>{stick.Path()});
        QVERIFY(m_boxes[1].text.contains(QString::fromUtf8("可以拔出")));
        QCOMPARE(ReadAll(stick.Path("TavroUpdate.zip")), m_bytes);
        // Once the copy is over, the cancel button turns into the close button.
        QCOMPARE(Button(*dialog, "cancel")->text(), QString::fromUtf8(CCopyDialog::kCloseText));
    }

    // No drive: the hint, and any folder can be the target; a folder offers no 安全移除.
    void aChosenFolderWithoutDrives() {
        CTempFolder folder;
        auto dialog = Make({});
        QVERIFY(dialog->findChild<QLabel*>("hint")->isVisible());
        QVERIFY(!Button(*dialog, "start")->isEnabled());
        // The chooser stub ignores the string it is handed and always returns this folder's path.
        dialog->SetFolderChooser([&](const QString&) { return QString::fromStdString(folder.Path()); });
        Button(*dialog, "chooseFolder")->click();
        QCOMPARE(Targets(*dialog)->count(), 1);
        QVERIFY(Button(*dialog, "start")->isEnabled());
        Button(*dialog, "start")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->Copying(), 20000);
        QCOMPARE(m_boxes.size(), std::size_t{1});
        QCOMPARE(m_boxes[0].text, QString::fromUtf8(CCopyDialog::kVerifiedText));
        // A plain folder target offers no 安全移除, so the ejector is never called.
        QVERIFY(!m_boxes[0].buttons.contains(QString::fromUtf8(CCopyDialog::kEjectText)));
        QVERIFY(m_ejected.empty());
    }

    // A byte that changes on the medium: the fault with its reason, the earlier bundle kept.
    void aBadReadBackIsTheFaultWithItsReason() {
        CTempFolder stick;
        WriteAll(stick.Path("TavroUpdate.zip"), "earlier");
        auto dialog = Make({Drive(stick.Path(), "STICK")});
        // The after-write hook gets the temporary file written on the target before it is read
        // back; it flips bit 0x40 of the byte one third in (for a 300-byte file, byte 100), so the
        // read-back digest no longer matches.
        dialog->SetAfterWrite([](const std::string& temp) {
            std::string bytes = ReadAll(temp);
            bytes[bytes.size() / 3] ^= 0x40;
            WriteAll(temp, bytes);
        });
        Button(*dialog, "start")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->Copying(), 20000);
        QCOMPARE(m_boxes.size(), std::size_t{1});
        QCOMPARE(m_boxes[0].icon, QMessageBox::Warning);
        QCOMPARE(m_boxes[0].text, QString::fromUtf8(CCopyDialog::kFailedText));
        QVERIFY(m_boxes[0].details.contains(QString::fromUtf8(kReadBackDigest)));
        QVERIFY(m_boxes[0].details.contains(QString::fromUtf8(CCopyDialog::kEarlierKept)));
        // The target's earlier file, holding "earlier", is still in place: the corrupted copy
        // never replaced it.
        QCOMPARE(ReadAll(stick.Path("TavroUpdate.zip")), std::string("earlier"));
    }

    // 取消 while the copy runs: it stops, cleans up, and says so.
    void cancelStopsTheCopy() {
        CTempFolder stick;
        WriteAll(stick.Path("TavroUpdate.zip"), "earlier");
        auto dialog = Make({Drive(stick.Path(), "STICK")});
        // Shared so the copy held by the hook keeps the gate alive on the copying thread.
        auto gate = std::make_shared<CGate>();
        // Hold blocks the copy right after its write until Open is called, so the cancel lands
        // while the copy is midway.
        dialog->SetAfterWrite([gate](const std::string&) { gate->Hold(); });
        Button(*dialog, "start")->click();
        // Waiting until the gate is held makes sure the cancel comes after the write, not before
        // the copy starts.
        gate->WaitUntilHeld();
        Button(*dialog, "cancel")->click();
        // Once pressed, cancel is disabled while the cancel is pending.
        QVERIFY(!Button(*dialog, "cancel")->isEnabled());
        gate->Open();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->Copying(), 20000);
        QCOMPARE(m_boxes.size(), std::size_t{1});
        QCOMPARE(m_boxes[0].text, QString::fromUtf8(kCopyCancelled));
        QVERIFY(dialog->LastResult() && dialog->LastResult()->outcome == JobOutcome::Cancelled);
        QCOMPARE(ReadAll(stick.Path("TavroUpdate.zip")), std::string("earlier"));
        // QDir::Hidden also counts dot-named files, so exactly one file left means the temporary
        // copy was removed too.
        QCOMPARE(QDir(QString::fromStdString(stick.Path())).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
};

// QTEST_MAIN creates a QApplication, which the dialog's widgets need.
QTEST_MAIN(CopyDialogTest)
#include "copy_dialog_test.moc"
