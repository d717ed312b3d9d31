/*
 * Exercises the list view control in a headless UI harness. The fixture builds a dialog window
 * with a list view inside it. Its helpers add titled columns, insert rows with text and value,
 * read a cell back through GetItem, and read what the browser displays through its item-data
 * callback. List rows and columns are zero-based, while browser item and property IDs are
 * one-based, so every helper that talks to the browser adds one. The tests cover clamping and
 * bounds checks, buffer-limited copying, column shifting, selection signals, sorting of missing
 * text and how much each row change refreshes.
 */
#include "ui/list_view.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ui_test_support.h"
#include "ui/dialog_window.h"

namespace {

class ListView : public gbtest::HeadlessUiTest {
 protected:
  // Both creations are asserted, so a failed owner or list ends the test before any helper touches
  // a half-built fixture.
  void SetUp() override {
    HeadlessUiTest::SetUp();
    ASSERT_TRUE(owner_.Create(100, 100, 400, 300, kDialogShowAtOnce, nullptr));
    Rect bounds = MakeRect(10, 10, 390, 290);
    ASSERT_TRUE(list_.Create(&owner_, FourCC("lFil"), &bounds));
  }
  // Each call expects the new column's index to equal its loop counter, so it only works on a list
  // that starts with no columns. The title points into a string that dies at the end of each
  // iteration.
  void AddColumns(int n) {
    for (int i = 0; i < n; ++i) {
      CListColumn column;
      column.flags = CListColumn::kHasTitle;
      std::string title = "Column " + std::to_string(i);
      column.title = title.c_str();
      ASSERT_EQ(list_.AddColumn(column, true), i);
    }
  }
  // The default row 999 lies past the end of every list built here, so it appends. The result is
  // the index InsertRow reports. A null text is passed through unchanged.
  int AddRow(const char* text, int row = 999, SInt32 value = 0) {
    CListItem item;
    item.flags = CListItem::kText | CListItem::kValue;
    item.row = row;
    item.text = const_cast<char*>(text);
    item.value = value;
    return list_.InsertRow(item);
  }
  std::string Cell(int row, int column) {
    char text[64];
    CListItem item;
    item.flags = CListItem::kText;
    item.row = row;
    item.column = column;
    item.text = text;
    item.textSize = sizeof(text);
    return list_.GetItem(&item) ? text : "<none>";
  }
  // What the browser shows for a cell, through the item-data callback.
  std::string Shown(int row, int column) {
    // Converts to one-based browser IDs: row 2, column 0 becomes item 3, property 1.
    return plat::BrowserCellText(list_.GetControlRef(), DataBrowserItemID(row + 1), DataBrowserPropertyID(column + 1));
  }
  plat::DataBrowser* Browser() { return plat::BrowserOf(list_.GetControlRef()); }
  CDialogWindow owner_;
  CListView list_;
};

TEST_F(ListView, RowsAreInsertedClampedAndDeletedWithinTheBounds) {
  AddColumns(2);
  EXPECT_EQ(AddRow("b"), 0);
  EXPECT_EQ(AddRow("d", 99), 1);   // past the end: appended
  // Before this call the rows are b, d. Row -4 clamps to the front, so a takes index 0 and the
  // rest shift down.
  EXPECT_EQ(AddRow("a", -4), 0);   // before the start: first
  // The rows are now a, b, d. Row 2 places c before d, giving a, b, c, d, which the loop below
  // checks.
  EXPECT_EQ(AddRow("c", 2), 2);
  EXPECT_EQ(list_.GetRowCount(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Cell(i, 0), std::string(1, char('a' + i)));
  EXPECT_EQ(Cell(0, 1), "");  // a cell with no text reads back empty
  // A row past the end, a column past the end and a negative row each make GetItem fail.
  EXPECT_EQ(Cell(4, 0), "<none>");
  EXPECT_EQ(Cell(0, 2), "<none>");
  EXPECT_EQ(Cell(-1, 0), "<none>");
  EXPECT_EQ(Shown(2, 0), "c");
  // Browser item IDs follow row positions, not insertion order.
  EXPECT_EQ(Browser()->items, (std::vector<DataBrowserItemID>{1, 2, 3, 4}));

  EXPECT_FALSE(list_.DeleteRow(4));
  EXPECT_FALSE(list_.DeleteRow(-1));
  EXPECT_EQ(list_.GetRowCount(), 4);
  // Deleting b shifts c to row 1, and the browser's IDs stay contiguous at 1..3.
  EXPECT_TRUE(list_.DeleteRow(1));
  EXPECT_EQ(Cell(1, 0), "c");
  EXPECT_EQ(Browser()->items, (std::vector<DataBrowserItemID>{1, 2, 3}));
  // a, c, d swapped at 0 and 2 becomes d, c, a, so browser item 3 shows a.
  EXPECT_TRUE(list_.SwapRows(0, 2));
  EXPECT_EQ(Cell(0, 0), "d");
  EXPECT_EQ(Shown(2, 0), "a");
  EXPECT_FALSE(list_.SwapRows(0, 3));
  EXPECT_TRUE(list_.DeleteAllRows());
  EXPECT_EQ(list_.GetRowCount(), 0);
  // Clearing an already empty list still reports success.
  EXPECT_TRUE(list_.DeleteAllRows());
}

TEST_F(ListView, CellsAreSetByTextAndValueAndCopiedWithinTheBuffer) {
  AddColumns(2);
  AddRow("first", 0, 7);
  EXPECT_TRUE(list_.SetCellText(0, 1, "a longer text than the buffer"));
  EXPECT_TRUE(list_.SetCellValue(0, 1, -3));
  // Row 1 does not exist and column 5 does not exist, so both setters fail.
  EXPECT_FALSE(list_.SetCellText(1, 0, "x"));
  EXPECT_FALSE(list_.SetCellValue(0, 5, 1));
  char small[8];
  // Filling with '#' exposes any byte written beyond textSize.
  std::memset(small, '#', sizeof(small));
  CListItem item;
  item.flags = CListItem::kText | CListItem::kValue;
  item.row = 0;
  item.column = 1;
  item.text = small;
  // A textSize of 5 leaves room for four characters and a terminator, giving "a lo" with small[5]
  // untouched.
  item.textSize = 5;
  ASSERT_TRUE(list_.GetItem(&item));
  EXPECT_STREQ(small, "a lo");
  EXPECT_EQ(small[5], '#');
  EXPECT_EQ(item.value, -3);
  // Column 0 still holds the value 7 given at insertion, separate from column 1's -3.
  item.column = 0;
  item.flags = CListItem::kValue;
  ASSERT_TRUE(list_.GetItem(&item));
  EXPECT_EQ(item.value, 7);
  // Truncation applies only to the caller's copy; the browser still shows the full text.
  EXPECT_EQ(Shown(0, 1), "a longer text than the buffer");
}

TEST_F(ListView, ColumnsKeepOneCellPerRowAndTheirProperties) {
  AddColumns(2);
  AddRow("r0");
  AddRow("r1");
  ASSERT_TRUE(list_.SetCellText(0, 1, "second"));
  CListColumn inserted;
  // A column with kHasWidth gets its width as the maximum width; columns without one report 100.
  inserted.flags = CListColumn::kHasTitle | CListColumn::kHasWidth;
  inserted.width = 240;
  inserted.title = "100% of %s";  // shown as it stands
  EXPECT_EQ(list_.InsertColumn(0, inserted), 0);
  ASSERT_EQ(Browser()->columns.size(), 3u);
  EXPECT_EQ(Browser()->columns[0].title, "100% of %s");
  EXPECT_EQ(Browser()->columns[0].maximumWidth, 240);
  EXPECT_EQ(Browser()->columns[1].maximumWidth, 100);
  EXPECT_EQ(Browser()->columns[1].title, "Column 0");
  for (size_t i = 0; i < 3; ++i) {
    // After the insertion at the front, property IDs are renumbered to match positions 1..3.
    EXPECT_EQ(Browser()->columns[i].property.propertyID, i + 1);
    EXPECT_EQ(Browser()->columns[i].property.propertyFlags, 0x70000u);
    EXPECT_EQ(Browser()->columns[i].fontStyle.flags, 0x47);
  }
  // The new front column has an empty cell for each existing row. r0 moves to column 1 and
  // "second" to column 2.
  EXPECT_EQ(Cell(0, 0), "");
  EXPECT_EQ(Cell(0, 1), "r0");
  EXPECT_EQ(Shown(0, 2), "second");

  // Deleting a column moves the later ones down, properties and all.
  EXPECT_TRUE(list_.DeleteColumn(1));
  // Only two columns remain after the first delete, so index 2 is out of range.
  EXPECT_FALSE(list_.DeleteColumn(2));
  EXPECT_EQ(list_.GetColumnCount(), 2);
  EXPECT_EQ(Shown(0, 1), "second");
  EXPECT_EQ(Browser()->columns[1].property.propertyID, 2u);

  CListColumn byNumber;
  byNumber.flags = CListColumn::kHasTitle;
  byNumber.titleStringNumber = 10027;
  EXPECT_EQ(list_.InsertColumn(7, byNumber), 2);  // past the end: appended
  // A title given by string number is looked up; 10027 yields "Cancel".
  EXPECT_EQ(Browser()->columns[2].title, "Cancel");
  CListColumn untitled;
  // A default column has no kHasTitle, yet it still gets a cell for every existing row.
  EXPECT_EQ(list_.AddColumn(untitled, true), 3);
  EXPECT_FALSE(Browser()->columns[3].hasTitle);
  EXPECT_EQ(Cell(1, 3), "");
}

// These are globals because the plain slot takes a free function; the test clears them before use.
std::vector<CListItem> gSelected;
std::vector<std::string> gSelectedText;

void OnSelected(CListItem* item) {
  // Records a copy of each reported item and its text at the moment of the call. A null item
  // becomes a default item with "<null>".
  gSelected.push_back(item ? *item : CListItem());
  gSelectedText.push_back(item && item->text ? item->text : "<null>");
}

TEST_F(ListView, SelectionIsReportedThroughTheSignal) {
  gSelected.clear();
  gSelectedText.clear();
  AddColumns(1);
  // Row 9 is past the end, so alpha, beta and gamma land at rows 0, 1 and 2 with values 11, 22 and
  // 33.
  AddRow("alpha", 9, 11);
  AddRow("beta", 9, 22);
  AddRow("gamma", 9, 33);
  auto slot = CSignalSlot<CListItem*>::Plain(OnSelected);
  list_.SelectionSignal().Connect(&slot);
  EXPECT_EQ(list_.GetSelectedRow(), -1);
  // Browser item 2 is row 1, beta.
  ASSERT_TRUE(plat::ClickBrowserItem(list_.GetControlRef(), 2));
  ASSERT_EQ(gSelected.size(), 1u);
  EXPECT_EQ(gSelected[0].row, 1);
  EXPECT_EQ(gSelected[0].value, 22);
  EXPECT_EQ(gSelectedText[0], "beta");
  EXPECT_EQ(list_.GetSelectedRow(), 1);

  // Selecting in code also fires the signal.
  EXPECT_TRUE(list_.SetRowSelected(2, true));
  EXPECT_EQ(gSelectedText.back(), "gamma");
  int rows[4] = {-1, -1, -1, -1};
  // Selecting row 2 replaced row 1, so only one row is reported.
  EXPECT_EQ(list_.GetSelectedRows(rows, 4), 1);
  EXPECT_EQ(rows[0], 2);
  EXPECT_EQ(list_.GetRowCount(), 3);  // selected rows count once
  EXPECT_FALSE(list_.SetRowSelected(5, true));
  EXPECT_EQ(list_.GetSelectedRow(), -1);  // the selection was cleared first
  // Disconnects before the local slot goes out of scope.
  list_.SelectionSignal().Disconnect(&slot);
}

TEST_F(ListView, SortingTreatsMissingTextAsEmpty) {
  AddColumns(2);
  AddRow("pear");
  AddRow(nullptr);  // no text at all
  AddRow("apple");
  AddRow("");
  ASSERT_TRUE(list_.SetCellText(0, 1, "z"));
  ASSERT_TRUE(list_.SetSortProperty(1));
  std::vector<DataBrowserItemID> order = plat::BrowserDisplayOrder(list_.GetControlRef());
  // The rows are pear, null, apple and "" at items 1..4. Null and "" both sort as empty and come
  // first as items 2 and 4, followed by apple (3) and pear (1).
  EXPECT_EQ(order, (std::vector<DataBrowserItemID>{2, 4, 3, 1}));
  // A strict order: never both "a before b" and "b before a".
  DataBrowserCallbacks callbacks;
  ASSERT_EQ(GetDataBrowserCallbacks(list_.GetControlRef(), &callbacks), noErr);
  // Item 5 has no row and property 3 has no column, so the strictness check also covers
  // out-of-range IDs.
  for (DataBrowserItemID a = 1; a <= 5; ++a)
    for (DataBrowserItemID b = 1; b <= 5; ++b)
      for (DataBrowserPropertyID p : {1u, 2u, 3u})
        EXPECT_FALSE(callbacks.u.v1.itemCompareCallback(list_.GetControlRef(), a, b, p) &&
                     callbacks.u.v1.itemCompareCallback(list_.GetControlRef(), b, a, p))
            << a << " " << b << " " << p;
  // The item-data answer is "not supported", the text is handed over all the same.
  plat::BrowserItemData data;
  EXPECT_EQ(callbacks.u.v1.itemDataCallback(list_.GetControlRef(), 1, 1, &data, false),
            errDataBrowserPropertyNotSupported);
  EXPECT_EQ(data.text, "pear");
  // Single selection switches the browser to select-only-one with a fill highlight.
  ASSERT_TRUE(list_.SetSelectionMode(true));
  EXPECT_EQ(Browser()->selectionFlags, UInt32(kDataBrowserSelectOnlyOne));
  EXPECT_EQ(Browser()->hiliteStyle, UInt32(kDataBrowserTableViewFillHilite));
}

// Rows inserted and deleted anywhere leave the browser showing every row's
// own text, while each insertion or deletion refreshes only the rows it
// moved: filling a list row after row costs work in proportion to its
// length, not to its square.
TEST_F(ListView, InsertingAndDeletingRowsRefreshesOnlyTheRowsThatMoved) {
  AddColumns(1);
  constexpr int kRows = 2000;
  const long long before = Browser()->fetches;
  // A large row index clamps to an append.
  constexpr int kEnd = 1 << 30;
  for (int i = 0; i < kRows; ++i) ASSERT_EQ(AddRow(std::to_string(i).c_str(), kEnd), i);
  const long long filling = Browser()->fetches - before;
  // Filling is allowed at most three fetches per row, which stays linear in length.
  EXPECT_LE(filling, 3LL * kRows);
  // One row in the middle moves the rows after it only.
  long long at = Browser()->fetches;
  // Inserting at 1990 moves the ten rows after it plus the new one, within a bound of 14.
  ASSERT_EQ(AddRow("middle", kRows - 10), kRows - 10);
  EXPECT_LE(Browser()->fetches - at, 12 + 2);
  at = Browser()->fetches;
  ASSERT_TRUE(list_.DeleteRow(kRows - 5));
  // The list holds 2001 rows, so deleting row 1995 moves the five rows after it.
  EXPECT_LE(Browser()->fetches - at, 6);
  // Front, middle and end, inserted and deleted: what is shown is each row's text.
  ASSERT_EQ(AddRow("first", 0), 0);
  ASSERT_TRUE(list_.DeleteRow(3));
  ASSERT_EQ(AddRow("last", kEnd), kRows);
  ASSERT_TRUE(list_.DeleteRow(kRows / 2));
  const int rows = list_.GetRowCount();
  // The count goes 2000, +1, -1, +1, -1, +1, -1, ending at 2000.
  ASSERT_EQ(rows, kRows);
  for (int row = 0; row < rows; ++row) {
    // The shown map is keyed by item ID, with an inner map keyed by property.
    const auto shown = Browser()->shown.find(DataBrowserItemID(row + 1));
    ASSERT_NE(shown, Browser()->shown.end()) << row;
    ASSERT_EQ(shown->second.at(1), Cell(row, 0)) << row;
  }
  // No text is left shown for an item ID one past the last row.
  EXPECT_EQ(Browser()->shown.count(DataBrowserItemID(rows + 1)), 0u);
}

}  // namespace
