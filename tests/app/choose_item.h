// Chooses an item of a drop-down as a person would: opens its list and
// clicks the row.
#ifndef DORVANE_TESTS_APP_CHOOSE_ITEM_H_
#define DORVANE_TESTS_APP_CHOOSE_ITEM_H_

#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>

inline void ChooseItem(QComboBox* combo, int i) {
  combo->showPopup();
  QAbstractItemView* view = combo->view();
  QTRY_VERIFY(view->isVisible());
  const QRect row = view->visualRect(view->model()->index(i, 0));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
  QTRY_VERIFY(!view->isVisible());
}

#endif  // DORVANE_TESTS_APP_CHOOSE_ITEM_H_
