/*
 * Implements the list-view data browser on top of the DataBrowser record that BrowserOf finds for
 * a control. Items are kept twice, in `items` for insertion order and in `itemSet` for lookup, and
 * adding or removing updates both. Cell text is never owned: Fetch pulls it through the item-data
 * callback into `shown`. Every selection change passes through ChangeSelection, which sends the
 * notification callbacks. Since a callback may dispose of the control, code after a callback looks
 * the browser up again through BrowserOf instead of reusing its pointer.
 */
#include "platform/data_browser.h"

#include <algorithm>

#include "platform/windows.h"

namespace plat {

// Null for a dead control or one without a browser; entry points turn that into errUnknownControl
// or an empty result.
DataBrowser* BrowserOf(ControlRef control) {
  return IsLiveControl(control) && control->browser ? control->browser.get() : nullptr;
}

namespace {

// Looks the id up in `itemSet`, so no scan of `items` is needed.
[[nodiscard]] bool HasItem(const DataBrowser* b, DataBrowserItemID item) {
  return b->itemSet.count(item) != 0;
}

// Does nothing when the control is gone or no notification callback is set.
void Notify(ControlRef control, DataBrowserItemID item, DataBrowserItemNotification message) {
  DataBrowser* b = BrowserOf(control);
  if (b && b->callbacks.u.v1.itemNotificationCallback) b->callbacks.u.v1.itemNotificationCallback(control, item, message);
}

// Replaces the selection, telling the owner of each item that leaves or joins it.
void ChangeSelection(ControlRef control, const std::set<DataBrowserItemID>& next) {
  // Callers have already checked the browser, so `b` is dereferenced unchecked.
  DataBrowser* b = BrowserOf(control);
  // A copy, because `selected` is overwritten below and the old set is still needed for the diff.
  // Equal sets return without any notification.
  std::set<DataBrowserItemID> before = b->selected;
  if (before == next) return;
  b->selected = next;
  // Deselections are sent first, then selections, then one set-changed message.
  for (DataBrowserItemID item : before)
    if (!next.count(item)) Notify(control, item, kDataBrowserItemDeselected);
  for (DataBrowserItemID item : next) {
    if (before.count(item)) continue;
    // A callback may have disposed of the control or changed the selection, so selection notices
    // stop once this item is no longer selected.
    if (!BrowserOf(control) || !BrowserOf(control)->selected.count(item)) break;
    Notify(control, item, kDataBrowserItemSelected);
  }
  if (BrowserOf(control)) Notify(control, kDataBrowserNoItem, kDataBrowserSelectionSetChanged);
}

// Requires a live browser. Nothing is fetched or counted when no item-data callback is set.
void Fetch(ControlRef control, DataBrowserItemID item) {
  DataBrowser* b = BrowserOf(control);
  if (!b->callbacks.u.v1.itemDataCallback) return;
  ++b->fetches;
  // Creates the row even when there are no columns, so the item still gets an entry in `shown`.
  auto& row = b->shown[item];
  std::vector<DataBrowserPropertyID> properties;
  // The ids are copied first because a callback may add or remove columns while the loop runs.
  for (const BrowserColumn& c : b->columns) properties.push_back(c.property.propertyID);
  for (DataBrowserPropertyID property : properties) {
    BrowserItemData data;
    data.property = property;
    b->callbacks.u.v1.itemDataCallback(control, item, property, &data, false);
    // The control was disposed of, so `row` and `b` must no longer be touched.
    if (!BrowserOf(control)) return;
    // A cell whose callback set no text is stored as an empty string.
    row[property] = data.hasText ? data.text : std::string();
  }
}

}  // namespace

OSStatus AddListViewColumn(ControlRef browser, const BrowserColumn& column, DataBrowserTableViewColumnIndex position) {
  DataBrowser* b = BrowserOf(browser);
  if (!b) return errUnknownControl;
  // Property id 0 is refused, and so is an id already used by a column.
  if (column.property.propertyID == 0) return paramErr;
  for (const BrowserColumn& c : b->columns)
    if (c.property.propertyID == column.property.propertyID) return paramErr;
  // The position is clamped: with 3 columns, position 10 inserts at 3, which appends.
  size_t at = std::min<size_t>(position, b->columns.size());
  b->columns.insert(b->columns.begin() + long(at), column);
  return noErr;
}

OSStatus SetItemDataText(DataBrowserItemDataRef itemData, const std::string& text) {
  if (!itemData) return paramErr;
  // `hasText` is set even for empty text.
  itemData->hasText = true;
  itemData->text = text;
  return noErr;
}

std::string BrowserCellText(ControlRef browser, DataBrowserItemID item, DataBrowserPropertyID property) {
  DataBrowser* b = BrowserOf(browser);
  // An unknown item yields an empty string without calling the callback. The property is not
  // checked against the columns, and neither `shown` nor `fetches` changes.
  if (!b || !HasItem(b, item) || !b->callbacks.u.v1.itemDataCallback) return std::string();
  BrowserItemData data;
  data.property = property;
  b->callbacks.u.v1.itemDataCallback(browser, item, property, &data, false);
  return data.hasText ? data.text : std::string();
}

std::vector<DataBrowserItemID> BrowserDisplayOrder(ControlRef browser) {
  DataBrowser* b = BrowserOf(browser);
  if (!b) return {};
  std::vector<DataBrowserItemID> order = b->items;
  DataBrowserItemCompareUPP compare = b->callbacks.u.v1.itemCompareCallback;
  DataBrowserPropertyID property = b->sortProperty;
  // Both a compare callback and a non-zero sort property are needed; otherwise insertion order is
  // returned.
  if (compare && property) {
    // The stable sort keeps insertion order among items the callback treats as equal.
    std::stable_sort(order.begin(), order.end(), [&](DataBrowserItemID x, DataBrowserItemID y) {
      return bool(compare(browser, x, y, property));
    });
    // Reversing also reverses ties. For items [1,2,3] where 2 sorts first and 1 and 3 tie,
    // increasing gives [2,1,3] and decreasing gives [3,1,2].
    if (b->sortOrder == kDataBrowserOrderDecreasing) std::reverse(order.begin(), order.end());
  }
  return order;
}

std::vector<DataBrowserItemID> BrowserSelection(ControlRef browser) {
  DataBrowser* b = BrowserOf(browser);
  if (!b) return {};
  std::vector<DataBrowserItemID> out;
  // The result is in insertion order, not display order.
  for (DataBrowserItemID item : b->items)
    if (b->selected.count(item)) out.push_back(item);
  return out;
}

bool ClickBrowserItem(ControlRef browser, DataBrowserItemID item) {
  DataBrowser* b = BrowserOf(browser);
  // An unknown item or a control that is not really visible returns false and leaves the selection
  // alone.
  if (!b || !HasItem(b, item) || !IsControlReallyVisible(browser)) return false;
  // Replaces the whole selection whatever the selection flags are.
  ChangeSelection(browser, {item});
  return true;
}

namespace {

// Writes any DataBrowser field through a pointer to member, with no check of the value.
template <typename T>
[[nodiscard]] OSStatus SetField(ControlRef browser, T DataBrowser::*field, T value) {
  DataBrowser* b = BrowserOf(browser);
  if (!b) return errUnknownControl;
  b->*field = value;
  return noErr;
}

template <typename T>
[[nodiscard]] OSStatus GetField(ControlRef browser, T DataBrowser::*field, T* out) {
  DataBrowser* b = BrowserOf(browser);
  if (!b) return errUnknownControl;
  // A null `out` still returns noErr.
  if (out) *out = b->*field;
  return noErr;
}

// The items a call names: all of them for null, else each one, which must exist.
[[nodiscard]] OSStatus CollectItems(const DataBrowser* b, UInt32 count, const DataBrowserItemID* items,
                      std::vector<DataBrowserItemID>* out) {
  // With null `items`, `count` is ignored and every item is taken.
  if (!items) {
    *out = b->items;
    return noErr;
  }
  for (UInt32 i = 0; i < count; ++i) {
    // Stops at the first unknown id. Callers return this error before changing anything, so the
    // partial list is dropped. Repeated ids are kept.
    if (!HasItem(b, items[i])) return errDataBrowserItemNotFound;
    out->push_back(items[i]);
  }
  return noErr;
}

}  // namespace

}  // namespace plat

using plat::BrowserOf;

OSStatus CreateDataBrowserControl(WindowRef window, const Rect* bounds, DataBrowserViewStyle style,
                                  ControlRef* outControl) {
  if (!bounds) return paramErr;
  // Only the list-view style is accepted.
  if (style != kDataBrowserListView) return paramErr;
  OSStatus status = plat::NewControl(window, plat::ControlKind::kDataBrowser, *bounds, "", outControl);
  if (status == noErr) (*outControl)->browser->style = style;
  return status;
}

OSStatus InitDataBrowserCallbacks(DataBrowserCallbacks* callbacks) {
  if (!callbacks) return paramErr;
  *callbacks = DataBrowserCallbacks();
  callbacks->version = 1;
  return noErr;
}

OSStatus SetDataBrowserCallbacks(ControlRef browser, const DataBrowserCallbacks* callbacks) {
  plat::DataBrowser* b = BrowserOf(browser);
  if (!b) return errUnknownControl;
  if (!callbacks || callbacks->version != 1) return paramErr;
  b->callbacks = *callbacks;
  return noErr;
}

OSStatus GetDataBrowserCallbacks(ControlRef browser, DataBrowserCallbacks* callbacks) {
  plat::DataBrowser* b = BrowserOf(browser);
  if (!b) return errUnknownControl;
  if (!callbacks) return paramErr;
  *callbacks = b->callbacks;
  return noErr;
}

OSStatus RemoveDataBrowserTableViewColumn(ControlRef browser, DataBrowserPropertyID column) {
  plat::DataBrowser* b = BrowserOf(browser);
  if (!b) return errUnknownControl;
  auto it = std::find_if(b->columns.begin(), b->columns.end(),
                         [&](const plat::BrowserColumn& c) { return c.property.propertyID == column; });
  if (it == b->columns.end()) return errDataBrowserPropertyNotFound;
  b->columns.erase(it);
  // Without its column the sort property is cleared, so BrowserDisplayOrder falls back to
  // insertion order.
  if (b->sortProperty == column) b->sortProperty = 0;
  // Drops that property's cached text from every row.
  for (auto& row : b->shown) row.second.erase(column);
  return noErr;
}

OSStatus GetDataBrowserTableViewColumnCount(ControlRef browser, UInt32* outCount) {
  plat::DataBrowser* b = BrowserOf(browser);
  if (!b) return errUnknownControl;
  if (outCount) *outCount = UInt32(b->columns.size());
  return noErr;
}

OSStatus AddDataBrowserItems(ControlRef browser, DataBrowserItemID container, UInt32 count,
                             const DataBrowserItemID* items, DataBrowserPropertyID) {
  plat::DataBrowser* b = BrowserOf(browser);
  if (!b) return errUnknownControl;
  // Only the root container exists here.
  if (container != kDataBrowserNoItem) return errDataBrowserItemNotFound;
  std::vector<DataBrowserItemID> adding;
  std::set<DataBrowserItemID> added;
  for (UInt32 i = 0; i < count; ++i) {
    // With null `items` the ids are 1..count, so a count of 3 adds 1, 2 and 3 and fails if any is
    // present.
    DataBrowserItemID item = items ? items[i] : i + 1;
    // All ids are checked before any change: a zero id, one already present, or one repeated
    // within the call fails with nothing added.
    if (item == kDataBrowserNoItem || plat::HasItem(b, item) || !added.insert(item).second)
      return errDataBrowserItemNotAdded;
    adding.push_back(item);
  }
  // Both item containers are filled before any callback runs, so callbacks already see every new
  // item.
  b->items.insert(b->items.end(), adding.begin(), adding.end());
  b->itemSet.insert(adding.begin(), adding.end());
  for (DataBrowserItemID item : adding) {
    plat::Fetch(browser, item);
    // If a callback disposed of the control, the rest get no fetch or notice, yet the call still
    // returns noErr.
    if (!BrowserOf(browser)) break;
    plat::Notify(browser, item, kDataBrowserItemAdded);
  }
  return noErr;
}

OSStatus RemoveDataBrowserItems(ControlRef browser, DataBrowserItemID container, UInt32 count,
                                const DataBrowserItemID* items, DataBrowserPropertyID) {
  plat::DataBrowser* b = BrowserOf(browser);
  if (!b) return errUnknownControl;
  if (container != kDataBrowserNoItem) return errDataBrowserItemNotFound;
  std::vector<DataBrowserItemID> removing;
  if (OSStatus status = plat::CollectItems(b, count, items, &removing); status != noErr) return status;
  // Removed items leave the selection first, while they still exist, so their deselection notices
  // come before the removal.
  std::set<DataBrowserItemID> selection = b->selected;
  for (DataBrowserItemID item : removing) selection.erase(item);
  plat::ChangeSelection(browser, selection);
  // ChangeSelection ran callbacks that may have disposed of the control.
  b = BrowserOf(browser);
  if (!b) return noErr;
  // The set keeps each id once for erasing. The notices below use `removing`, so a repeated id is
  // announced as often as it was given.
  const std::set<DataBrowserItemID> gone(removing.begin(), removing.end());
  b->items.erase(std::remove_if(b->items.begin(), b->items.end(),
                                [&gone](DataBrowserItemID item) { return gone.count(item) != 0; }),
                 b->items.end());
  for (DataBrowserItemID item : gone) {
    b->itemSet.erase(item);
    b->shown.erase(item);
  }
  // Removal notices come after the items are gone from every container.
  for (DataBrowserItemID item : removing) plat::Notify(browser, item, kDataBrowserItemRemoved);
  return noErr;
}

OSStatus UpdateDataBrowserItems(ControlRef browser, DataBrowserItemID container, UInt32 count,
                                const DataBrowserItemID* items, DataBrowserPropertyID, DataBrowserPropertyID) {
  plat::DataBrowser* b = BrowserOf(browser);
  if (!b) return errUnknownControl;
  if (container != kDataBrowserNoItem) return errDataBrowserItemNotFound;
  std::vector<DataBrowserItemID> updating;
  if (OSStatus status = plat::CollectItems(b, count, items, &updating); status != noErr) return status;
  // Counted once per call, even when there are no items.
  ++b->updates;
  for (DataBrowserItemID item : updating) {
    if (!BrowserOf(browser)) break;
    plat::Fetch(browser, item);
  }
  return noErr;
}

OSStatus GetDataBrowserItemCount(ControlRef browser, DataBrowserItemID container, Boolean, DataBrowserItemState state,
                                 UInt32* outCount) {
  plat::DataBrowser* b = BrowserOf(browser);
  if (!b) return errUnknownControl;
  if (container != kDataBrowserNoItem) return errDataBrowserItemNotFound;
  if (!outCount) return paramErr;
  UInt32 count = 0;
  for (DataBrowserItemID item : b->items) {
    // Selection is the only state tracked, so the container-open bit never counts.
    DataBrowserItemState itemState = b->selected.count(item) ? kDataBrowserItemIsSelected : kDataBrowserItemNoState;
    // With state 0 the mask test always holds, so every item counts. kDataBrowserItemAnyState
    // needs its own test because no item has all its bits set.
    if ((itemState & state) == state || state == kDataBrowserItemAnyState) ++count;
  }
  *outCount = count;
  return noErr;
}

OSStatus SetDataBrowserSelectedItems(ControlRef browser, UInt32 count, const DataBrowserItemID* items,
                                     DataBrowserSetOption operation) {
  plat::DataBrowser* b = BrowserOf(browser);
  if (!b) return errUnknownControl;
  // A non-zero count with null `items` is refused. Assign with a count of 0 clears the selection.
  if (count && !items) return paramErr;
  std::set<DataBrowserItemID> next = b->selected;
  // Assign starts from an empty set; the other operations start from the current selection.
  if (operation == kDataBrowserItemsAssign) next.clear();
  for (UInt32 i = 0; i < count; ++i) {
    // Unknown ids are skipped without error.
    if (!plat::HasItem(b, items[i])) continue;
    switch (operation) {
      case kDataBrowserItemsAdd:
      case kDataBrowserItemsAssign:
        // With single selection only the last id given stays selected.
        if (b->selectionFlags & kDataBrowserSelectOnlyOne) next.clear();
        next.insert(items[i]);
        break;
      case kDataBrowserItemsToggle:
        // Toggle removes a selected item, otherwise selects it (alone under single selection).
        if (!next.erase(items[i])) {
          if (b->selectionFlags & kDataBrowserSelectOnlyOne) next.clear();
          next.insert(items[i]);
        }
        break;
      case kDataBrowserItemsRemove:
        next.erase(items[i]);
        break;
      default:
        // An unknown operation fails at the first known id, before ChangeSelection, so nothing
        // changes.
        return paramErr;
    }
  }
  // ChangeSelection sends no notification when the result equals the current selection.
  plat::ChangeSelection(browser, next);
  return noErr;
}

Boolean IsDataBrowserItemSelected(ControlRef browser, DataBrowserItemID item) {
  plat::DataBrowser* b = BrowserOf(browser);
  return b && b->selected.count(item);
}

OSStatus GetDataBrowserSelectionAnchor(ControlRef browser, DataBrowserItemID* first, DataBrowserItemID* last) {
  plat::DataBrowser* b = BrowserOf(browser);
  if (!b) return errUnknownControl;
  std::vector<DataBrowserItemID> selection = plat::BrowserSelection(browser);
  // First and last are taken in insertion order among the selected items, or kDataBrowserNoItem
  // when nothing is selected.
  if (first) *first = selection.empty() ? kDataBrowserNoItem : selection.front();
  if (last) *last = selection.empty() ? kDataBrowserNoItem : selection.back();
  return noErr;
}

OSStatus SetDataBrowserSortProperty(ControlRef browser, DataBrowserPropertyID property) {
  // No check that the property names a column. It only takes effect once a compare callback is
  // set.
  return plat::SetField(browser, &plat::DataBrowser::sortProperty, property);
}

OSStatus GetDataBrowserSortProperty(ControlRef browser, DataBrowserPropertyID* property) {
  return plat::GetField(browser, &plat::DataBrowser::sortProperty, property);
}

OSStatus SetDataBrowserSortOrder(ControlRef browser, DataBrowserSortOrder order) {
  return plat::SetField(browser, &plat::DataBrowser::sortOrder, order);
}

OSStatus SetDataBrowserSelectionFlags(ControlRef browser, DataBrowserSelectionFlags flags) {
  return plat::SetField(browser, &plat::DataBrowser::selectionFlags, flags);
}

OSStatus GetDataBrowserSelectionFlags(ControlRef browser, DataBrowserSelectionFlags* flags) {
  return plat::GetField(browser, &plat::DataBrowser::selectionFlags, flags);
}

OSStatus SetDataBrowserTableViewHiliteStyle(ControlRef browser, DataBrowserTableViewHiliteStyle style) {
  return plat::SetField(browser, &plat::DataBrowser::hiliteStyle, style);
}
