// WinMain in this process: it builds the main window, runs until the window
// is closed and returns 0.
#include "app/winmain.h"

#include <QTest>
#include <QTimer>

#include "app/Unit1.h"

class WinMainTest : public QObject {
  Q_OBJECT

 private slots:
  void ReturnsZeroWhenTheWindowIsClosed() {
    bool was_shown_empty = false;
    QTimer closer;
    closer.setInterval(5);
    connect(&closer, &QTimer::timeout, [&] {
      if (Form1 == nullptr || !Form1->Widget()->isVisible()) return;
      closer.stop();
      was_shown_empty = Form1->Memo1->Lines->Count() == 0 &&
                        Form1->ComboBox1->ItemIndex() == -1;
      Form1->Widget()->close();
    });
    closer.start();
    QCOMPARE(WinMain(nullptr, nullptr, nullptr, 0), 0);
    QVERIFY(Form1 != nullptr);
    QCOMPARE(Application->MainForm(), static_cast<TForm*>(Form1));
    QVERIFY(was_shown_empty);
    QVERIFY(!Form1->Widget()->isVisible());
    // Its boxes, the application object's error boxes among them, are
    // captioned 円周率.
    QCOMPARE(Application->Title(), std::string("円周率"));
  }
};

QTEST_MAIN(WinMainTest)
#include "winmain_test.moc"
