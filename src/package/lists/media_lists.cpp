// SPDX-License-Identifier: GPL-3.0-or-later
#include "lists/media_lists.h"

#include <charconv>
#include <set>

#include "texts/texts.h"
#include "lists/media_name.h"
#include "lists/media_type.h"
#include "texts/ui_text.h"

namespace {

const char* PrefixFor(MediaKind kind) { return kind == MediaKind::Video ? "TavroVideo" : "TavroPicture"; }

// The number a generated name of this list carries ("TavroVideo12.mp4" gives 12), or
// -1 for any other text.
long NumberIn(const std::string& name, const std::string& prefix) {
    if (name.compare(0, prefix.size(), prefix) != 0) return -1;
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size();
    long number = -1;
    const auto [end, error] = std::from_chars(first, last, number);
    if (error != std::errc() || end == first || end == last || *end != '.') return -1;
    return number;
}

// The names the list's rows carry, as GeneratedName compares them; skip: a row left out.
std::set<std::string> NamesInUse(const CMediaList& list, int skip = -1) {
    std::set<std::string> taken;
    for (int row = 0, count = list.GetItemCount(); row < count; ++row)
        if (row != skip) taken.insert(NameKey(list.GetItemText(row, 0)));
    return taken;
}

}  // namespace

CMediaLists::Texts CMediaLists::Refusal() const {
    if (Busy()) return {UiText(kBusyMessage)};
    return {};
}

CMediaLists::Texts CMediaLists::Add(MediaKind kind, const std::vector<std::string>& paths, bool checkType) {
    Texts told = Refusal();
    if (!told.empty()) return told;
    CMediaList& list = List(kind);
    const std::string prefix = PrefixFor(kind);
    std::set<std::string> taken = NamesInUse(list);
    for (const auto& path : paths) {
        if (path.empty()) continue;
        const std::string extension = ExtensionOf(path);
        if (extension.empty()) {
            told.push_back(FormatText(kNoExtensionFormat, path));
            continue;
        }
        if (checkType && !BelongsToList(path, kind)) {
            told.push_back(FormatText(kNotListTypeFormat, path));
            continue;
        }
        // Numbered by the row count; rows keep their names on delete, so the count can
        // repeat a listed name, and only then is the next free number taken.
        const int count = list.GetItemCount();
        const std::string name = GeneratedName(prefix, static_cast<std::size_t>(count), extension, taken);
        taken.insert(NameKey(name));
        const int row = list.InsertItem(count, name);
        if (row >= 0) list.SetItemText(row, 1, path);
    }
    return told;
}

CMediaLists::Texts CMediaLists::Insert(MediaKind kind, int row, const std::vector<std::string>& paths) {
    Texts told = Refusal();
    if (!told.empty()) return told;
    CMediaList& list = List(kind);
    const int before = list.GetItemCount();
    if (row < 0 || row > before) return told;
    told = Add(kind, paths, false);
    const int added = list.GetItemCount() - before;
    if (added > 0 && row < before) list.MoveItems(before, added, row);
    return told;
}

CMediaLists::Texts CMediaLists::DeleteSelected(MediaKind kind) {
    Texts told = Refusal();
    if (!told.empty()) return told;
    CMediaList& list = List(kind);
    if (list.GetSelectedCount() == 0) return {UiText(kind == MediaKind::Video ? kDeleteVideoHint : kDeletePictureHint)};
    // From the top again after every deletion: all selected rows go, top to bottom.
    for (int row = list.GetFirstSelectedItem(); row >= 0; row = list.GetFirstSelectedItem()) list.DeleteItem(row);
    return {};
}

CMediaLists::Texts CMediaLists::DeleteAll(MediaKind kind) {
    Texts told = Refusal();
    if (told.empty()) List(kind).DeleteAllItems();
    return told;
}

CMediaLists::Texts CMediaLists::Delete(MediaKind kind, const std::vector<int>& rows) {
    Texts told = Refusal();
    if (told.empty()) List(kind).DeleteItems(rows);
    return told;
}

CMediaLists::Texts CMediaLists::Move(MediaKind kind, int from, int count, int to) {
    Texts told = Refusal();
    if (told.empty()) List(kind).MoveItems(from, count, to);
    return told;
}

CMediaLists::Texts CMediaLists::ReplaceSource(MediaKind kind, int row, const std::string& source) {
    Texts told = Refusal();
    if (!told.empty()) return told;
    const std::string extension = ExtensionOf(source);
    if (extension.empty()) return {FormatText(kNoExtensionFormat, source)};
    CMediaList& list = List(kind);
    const std::string prefix = PrefixFor(kind);
    const long number = NumberIn(list.GetItemText(row, 0), prefix);
    if (number < 0) return told;
    // Its own number again, unless another row carries that name with this extension.
    list.SetItemText(row, 0, GeneratedName(prefix, static_cast<std::size_t>(number), extension, NamesInUse(list, row)));
    list.SetItemText(row, 1, source);
    return told;
}
