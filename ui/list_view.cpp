/*
 * Keeps every cell of a data-browser list view in its own rows_ and columns_, and feeds them to
 * the browser through static callbacks. Those callbacks find the view again through the control
 * reference set in OnAttach. Browser item ids and property ids are positions, so inserting or
 * deleting a row renumbers the rows after it and redraws them. Any column change other than an
 * append removes and re-adds every browser column from columns_. Selection and the row count are
 * read back from the browser itself.
 */
#include "ui/list_view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/cf_string_holder.h"
#include "platform/carbon_strings.h"
#include "ui/dialog_window.h"

CListView::~CListView() = default;

bool CListView::Create(CDialogWindow* owner, UInt32 id, const Rect* bounds) {
  // The base Create runs first with a null title; a null owner or bounds is refused after it,
  // before any browser is made.
  if (!CControl::Create(owner, id, bounds, nullptr) || !owner || !bounds) return false;
  OSStatus status = CreateDataBrowserControl(owner->GetWindowRef(), bounds, kDataBrowserListView, &control_);
  // On failure the status is kept in status_ and control_ is cleared, so the view holds no
  // half-made browser.
  if (status != noErr) {
    status_ = status;
    control_ = nullptr;
    return false;
  }
  if (!FinishCreate(owner, id)) return false;
  return OnAttach();
}

bool CListView::OnAttach() {
  // The reference is stored as a CControl*, and FromBrowser casts back through that same type, so
  // the two casts have to stay paired.
  SetControlReference(control_, static_cast<CControl*>(this));
  itemDataUpp_ = NewDataBrowserItemDataUPP(&CListView::ItemData);
  notificationUpp_ = NewDataBrowserItemNotificationUPP(&CListView::Notify);
  compareUpp_ = NewDataBrowserItemCompareUPP(&CListView::Compare);
  if (!itemDataUpp_ || !notificationUpp_ || !compareUpp_) return false;
  DataBrowserCallbacks callbacks;
  if (InitDataBrowserCallbacks(&callbacks) != noErr) return false;
  callbacks.u.v1.itemDataCallback = itemDataUpp_;
  callbacks.u.v1.itemNotificationCallback = notificationUpp_;
  callbacks.u.v1.itemCompareCallback = compareUpp_;
  return SetDataBrowserCallbacks(control_, &callbacks) == noErr;
}

CListView* CListView::FromBrowser(ControlRef browser) {
  return static_cast<CListView*>(static_cast<CControl*>(GetControlReference(browser)));
}

const CListView::Cell* CListView::CellOf(DataBrowserItemID item, DataBrowserPropertyID property) const {
  // Maps 1-based browser ids to 0-based storage: item 3, property 2 is rows_[2].cells[1]. Item 0,
  // property 0, or anything past the stored rows or that row's cells gives null.
  if (item < 1 || item > rows_.size() || property < 1) return nullptr;
  const Row& row = rows_[item - 1];
  if (property > row.cells.size()) return nullptr;
  return &row.cells[property - 1];
}

CListView::Cell* CListView::CellAt(int row, int column) {
  // Negatives are refused before the shift to 1-based ids; the const lookup is reused and its
  // result made mutable, which this non-const method allows.
  if (row < 0 || column < 0) return nullptr;
  return const_cast<Cell*>(
      static_cast<const CListView*>(this)->CellOf(DataBrowserItemID(row + 1), DataBrowserPropertyID(column + 1)));
}

OSStatus CListView::ItemData(ControlRef browser, DataBrowserItemID item, DataBrowserPropertyID property,
                             DataBrowserItemDataRef data, Boolean setValue) {
  CListView* self = FromBrowser(browser);
  // Only read requests for a real property are answered; a request to store an edited value is
  // ignored, and a browser without this view as its reference gets nothing.
  if (self && !setValue && property != 0) {
    if (const Cell* cell = self->CellOf(item, property)) {
      // A cell never given text shows as empty, the same as one set to a null text.
      CCFString text(cell->hasText ? cell->text.c_str() : "");
      // A cell whose text the browser cannot take shows empty.
      static_cast<void>(SetDataBrowserItemDataText(data, text.GetRef()));
    }
  }
  return errDataBrowserPropertyNotSupported;
}

Boolean CListView::Compare(ControlRef browser, DataBrowserItemID a, DataBrowserItemID b,
                           DataBrowserPropertyID property) {
  CListView* self = FromBrowser(browser);
  if (!self) return false;
  // A missing cell or text counts as the empty text, so that this is an order.
  const Cell* first = self->CellOf(a, property);
  const Cell* second = self->CellOf(b, property);
  const char* x = first && first->hasText ? first->text.c_str() : "";
  const char* y = second && second->hasText ? second->text.c_str() : "";
  // Ascending by byte value: "Apple" sorts before "apple" because 'A' is 0x41 and 'a' is 0x61.
  return std::strcmp(x, y) < 0;
}

void CListView::Notify(ControlRef browser, DataBrowserItemID item, DataBrowserItemNotification message) {
  CListView* self = FromBrowser(browser);
  // Only selection notifications matter, and the first column (property 1) supplies the reported
  // cell.
  if (!self || message != kDataBrowserItemSelected) return;
  const Cell* cell = self->CellOf(item, 1);
  if (!cell) {
    self->selectionSignal_.Emit(nullptr);
    return;
  }
  // Copied with a terminator because CListItem carries a mutable char pointer; the copy lives only
  // until Emit returns, so a handler that keeps the text must copy it again.
  std::vector<char> text(cell->text.begin(), cell->text.end());
  text.push_back(0);
  CListItem selected;
  selected.flags = CListItem::kText | CListItem::kValue;
  // The item id turns back into a 0-based row: item 4 is row 3.
  selected.row = int(item) - 1;
  selected.column = 0;
  selected.text = text.data();
  selected.textSize = text.size();
  selected.value = cell->value;
  self->selectionSignal_.Emit(&selected);
}

bool CListView::AddTableColumn(const StoredColumn& column, DataBrowserPropertyID property) {
  DataBrowserListViewColumnDesc desc;
  desc.propertyDesc.propertyID = property;
  desc.propertyDesc.propertyType = kDataBrowserTextType;
  desc.propertyDesc.propertyFlags = kDataBrowserListViewSelectionColumn | kDataBrowserListViewMovableColumn |
                                    kDataBrowserListViewSortableColumn;
  desc.headerBtnDesc.version = 0;
  desc.headerBtnDesc.minimumWidth = 0;
  // Without a stored width, the column's maximum width defaults to 100.
  desc.headerBtnDesc.maximumWidth = (column.flags & CListColumn::kHasWidth) ? column.width : 100;
  desc.headerBtnDesc.titleOffset = 0;
  desc.headerBtnDesc.initialOrder = kDataBrowserOrderIncreasing;
  desc.headerBtnDesc.btnFontStyle = ControlFontStyleRec();
  desc.headerBtnDesc.btnFontStyle.flags = 0x47;
  desc.headerBtnDesc.btnFontStyle.size = 10;
  desc.headerBtnDesc.btnContentInfo.contentType = kControlContentTextOnly;
  // The title stays in scope until the add call below has read the descriptor that refers to it.
  CCFString title;
  // A title that cannot be held leaves the header without one.
  if ((column.flags & CListColumn::kHasTitle) && title.SetCString(column.title.c_str()))
    desc.headerBtnDesc.titleString = title.GetRef();
  return AddDataBrowserListViewColumn(control_, &desc, kDataBrowserListViewAppendColumn) == noErr;
}

namespace {

// The header text of a descriptor: its title, or the localized string of its number.
std::string TitleOf(const CListColumn& column) {
  if (!(column.flags & CListColumn::kHasTitle)) return std::string();
  // A title longer than 255 bytes is cut to fit this buffer, with the terminator included.
  char text[256];
  if (column.title) {
    std::snprintf(text, sizeof(text), "%s", column.title);
    return text;
  }
  CCFString localized;
  // A number that loads no localized string yields an empty header rather than failing the column.
  if (!localized.LoadLocalizedString(column.titleStringNumber)) return std::string();
  std::snprintf(text, sizeof(text), "%s", localized.ToStdString().c_str());
  return text;
}

}  // namespace

int CListView::AddColumn(const CListColumn& column, bool store) {
  // The new column's property is one past the current count, so it lands after the existing ones.
  StoredColumn stored{column.flags, column.reserved, column.width, int(columns_.size()), TitleOf(column)};
  if (!AddTableColumn(stored, DataBrowserPropertyID(columns_.size() + 1))) return -1;
  if (!store) return int(columns_.size());
  columns_.push_back(stored);
  // Every row gains an empty cell, so each row keeps one cell per column.
  for (Row& row : rows_) row.cells.resize(columns_.size());
  RedrawRows();
  return int(columns_.size()) - 1;
}

int CListView::InsertColumn(int index, const CListColumn& column) {
  // A negative index is taken as the front; an index at or past the end is an append.
  if (index < 0) index = 0;
  if (index >= int(columns_.size())) return AddColumn(column, true);
  StoredColumn stored{column.flags, column.reserved, column.width, index, TitleOf(column)};
  columns_.insert(columns_.begin() + index, stored);
  for (Row& row : rows_) row.cells.insert(row.cells.begin() + index, Cell());
  // Property ids are positions, so a column placed in the middle means every browser column is
  // removed and re-added; if that fails the result is -1, though the storage already holds the
  // column.
  const bool rebuilt = RebuildColumns();
  RedrawRows();
  return rebuilt ? index : -1;
}

bool CListView::DeleteColumn(int index) {
  if (index < 0 || index >= int(columns_.size())) return false;
  // The browser column goes first; if it cannot be removed, the stored column and cells stay
  // untouched.
  if (RemoveDataBrowserTableViewColumn(control_, DataBrowserPropertyID(index + 1)) != noErr) return false;
  columns_.erase(columns_.begin() + index);
  for (Row& row : rows_) row.cells.erase(row.cells.begin() + index);
  // The columns after it move down one place: number them again.
  const bool rebuilt = RebuildColumns();
  RedrawRows();
  return rebuilt;
}

bool CListView::RebuildColumns() {
  UInt32 count = 0;
  if (GetDataBrowserTableViewColumnCount(control_, &count) != noErr) return false;
  // Every column goes, whatever its number: a number without a column has
  // nothing to remove.
  for (UInt32 property = 1; property <= count + 1; ++property)
    static_cast<void>(RemoveDataBrowserTableViewColumn(control_, property));
  bool ok = true;
  // ok is on the right so that every column is attempted even after one fails.
  for (size_t i = 0; i < columns_.size(); ++i) ok = AddTableColumn(columns_[i], DataBrowserPropertyID(i + 1)) && ok;
  return ok;
}

void CListView::Renumber(int from) {
  // Row i gets item i + 1; a negative from starts at row 0.
  for (size_t i = size_t(std::max(from, 0)); i < rows_.size(); ++i) rows_[i].item = DataBrowserItemID(i + 1);
}

int CListView::InsertRow(const CListItem& item) {
  // The browser always gains the id one past the current count, and rows_ decides what each id
  // shows. Example: with 3 rows and item.row 1, id 4 is added, the new row goes to index 1, and
  // rows 1 to 3 are renumbered 2 to 4 and redrawn.
  const DataBrowserItemID id = DataBrowserItemID(rows_.size() + 1);
  if (AddDataBrowserItems(control_, kDataBrowserNoItem, 1, &id, 0) != noErr) return -1;
  Row row;
  row.item = id;
  // At least one cell, so a list with no columns still holds the text and value of column 0.
  row.cells.resize(std::max<size_t>(columns_.size(), 1));
  if (item.flags & CListItem::kText) {
    row.cells[0].hasText = item.text != nullptr;
    row.cells[0].text = item.text ? item.text : "";
  }
  if (item.flags & CListItem::kValue) row.cells[0].value = item.value;
  // An out-of-range row is clamped: row -2 goes first, and row 10 in a 3-row list goes last as row
  // 3.
  const int at = std::clamp(item.row, 0, int(rows_.size()));
  rows_.insert(rows_.begin() + at, row);
  // The rows before it show what they showed; it and those after it moved.
  Renumber(at);
  RedrawRowsFrom(at);
  return at;
}

bool CListView::DeleteRow(int row) {
  if (row < 0 || row >= int(rows_.size())) return false;
  // Ids are positions, so the browser loses its highest id whichever row goes, and the rows from
  // row on then shift down. Example: deleting row 1 of 4 removes id 4 and redraws ids 2 and 3.
  const DataBrowserItemID last = DataBrowserItemID(rows_.size());
  if (RemoveDataBrowserItems(control_, kDataBrowserNoItem, 1, &last, 0) != noErr) return false;
  rows_.erase(rows_.begin() + row);
  Renumber(row);
  RedrawRowsFrom(row);
  return true;
}

bool CListView::DeleteAllRows() {
  // An empty list skips the browser call, so clearing it always succeeds.
  if (!rows_.empty() && RemoveDataBrowserItems(control_, kDataBrowserNoItem, 0, nullptr, 0) != noErr) return false;
  rows_.clear();
  RedrawRows();
  return true;
}

bool CListView::GetItem(CListItem* item) const {
  if (!item) return false;
  // Negative coordinates are turned away before the shift to 1-based ids.
  const Cell* cell =
      item->row < 0 || item->column < 0
          ? nullptr
          : CellOf(DataBrowserItemID(item->row + 1), DataBrowserPropertyID(item->column + 1));
  if (!cell) return false;
  if ((item->flags & CListItem::kText) && item->text && item->textSize > 0) {
    // Copies at most textSize - 1 bytes and terminates: "hello" read into a 4-byte buffer comes
    // back as "hel". A null buffer or zero size leaves the text unread, yet the call still
    // succeeds.
    const size_t n = std::min(cell->text.size(), item->textSize - 1);
    std::memcpy(item->text, cell->text.data(), n);
    item->text[n] = 0;
  }
  if (item->flags & CListItem::kValue) item->value = cell->value;
  return true;
}

bool CListView::SetItem(const CListItem& item) {
  Cell* cell = CellAt(item.row, item.column);
  if (!cell) return false;
  if (item.flags & CListItem::kText) {
    // A null text marks the cell as textless and stores it as empty.
    cell->hasText = item.text != nullptr;
    cell->text = item.text ? item.text : "";
  }
  if (item.flags & CListItem::kValue) cell->value = item.value;
  // Only the browser's redraw of the row decides the result; the cell has already changed when
  // that redraw fails.
  return UpdateItem(item.row);
}

bool CListView::SetCellText(int row, int column, const char* text) {
  CListItem item;
  item.flags = CListItem::kText;
  item.row = row;
  item.column = column;
  // The const is cast away only to fit CListItem; SetItem only reads the text.
  item.text = const_cast<char*>(text);
  return SetItem(item);
}

bool CListView::SetCellValue(int row, int column, SInt32 value) {
  CListItem item;
  item.flags = CListItem::kValue;
  item.row = row;
  item.column = column;
  item.value = value;
  return SetItem(item);
}

bool CListView::SwapRows(int a, int b) {
  if (a < 0 || b < 0 || a >= int(rows_.size()) || b >= int(rows_.size())) return false;
  // Only the cells change places; the item ids stay with their positions, so both rows simply
  // redraw.
  std::swap(rows_[size_t(a)].cells, rows_[size_t(b)].cells);
  RedrawRow(a);
  RedrawRow(b);
  return true;
}

int CListView::GetRowCount() const {
  UInt32 any = 0, open = 0;
  // A browser that cannot count (it is gone) holds no rows.
  if (GetDataBrowserItemCount(control_, kDataBrowserNoItem, false, kDataBrowserItemNoState, &any) != noErr) any = 0;
  if (GetDataBrowserItemCount(control_, kDataBrowserNoItem, false, kDataBrowserContainerIsOpen, &open) != noErr) open = 0;
  return int(any + open);
}

int CListView::GetSelectedRow() const {
  DataBrowserItemID first = 0, last = 0;
  // The first item of the selection anchor is taken as the selected row; with no selection the
  // result is -1.
  if (GetDataBrowserSelectionAnchor(control_, &first, &last) != noErr || first == kDataBrowserNoItem) return -1;
  return int(first) - 1;
}

int CListView::GetSelectedRows(int* out, int capacity) const {
  int count = 0;
  for (size_t i = 0; i < rows_.size(); ++i) {
    // Every selected row is counted even past capacity, so a null out just asks for the count.
    if (!IsDataBrowserItemSelected(control_, rows_[i].item)) continue;
    if (out && count < capacity) out[count] = int(i);
    ++count;
  }
  return count;
}

bool CListView::SetRowSelected(int row, bool selected) {
  const bool cleared = ClearSelection();
  const DataBrowserItemID id = DataBrowserItemID(row + 1);
  if (row < 0 || row >= int(rows_.size())) return false;
  OSStatus status =
      SetDataBrowserSelectedItems(control_, 1, &id, DataBrowserSetOption(selected ? kDataBrowserItemsAdd : kDataBrowserItemsRemove));
  RedrawRows();
  return cleared && status == noErr;
}

bool CListView::ClearSelection() {
  return SetDataBrowserSelectedItems(control_, 0, nullptr, kDataBrowserItemsAssign) == noErr;
}

bool CListView::SetSortProperty(DataBrowserPropertyID property) {
  return SetDataBrowserSortProperty(control_, property) == noErr;
}

bool CListView::SetSelectionMode(bool single) {
  // Both settings are made before the results are combined, so a failed first call does not skip
  // the highlight style.
  const bool a = SetDataBrowserSelectionFlags(control_, single ? DataBrowserSelectionFlags(kDataBrowserSelectOnlyOne) : 0u) == noErr;
  const bool b = SetDataBrowserTableViewHiliteStyle(control_, kDataBrowserTableViewFillHilite) == noErr;
  return a && b;
}

bool CListView::UpdateItem(int row) {
  const DataBrowserItemID id = DataBrowserItemID(row + 1);
  return UpdateDataBrowserItems(control_, kDataBrowserNoItem, 1, &id, 0, 0) == noErr;
}

// The rows are the list's own: a browser that cannot redraw them now (it is
// gone) shows them, if at all, when it asks for them again.
void CListView::RedrawRows() { static_cast<void>(UpdateAllRows()); }
void CListView::RedrawRowsFrom(int row) {
  std::vector<DataBrowserItemID> ids;
  // Ids row + 1 through the row count; nothing is sent when row is at or past the end.
  for (size_t i = size_t(std::max(row, 0)); i < rows_.size(); ++i) ids.push_back(DataBrowserItemID(i + 1));
  if (!ids.empty())
    static_cast<void>(UpdateDataBrowserItems(control_, kDataBrowserNoItem, UInt32(ids.size()), ids.data(), 0, 0));
}
void CListView::RedrawRow(int row) { static_cast<void>(UpdateItem(row)); }

bool CListView::UpdateAllRows() {
  std::vector<DataBrowserItemID> ids;
  for (size_t i = 0; i < rows_.size(); ++i) ids.push_back(DataBrowserItemID(i + 1));
  // An empty list needs no redraw and counts as success.
  if (ids.empty()) return true;
  return UpdateDataBrowserItems(control_, kDataBrowserNoItem, UInt32(ids.size()), ids.data(), 0, 0) == noErr;
}
