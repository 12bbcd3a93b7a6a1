// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "lists/media_list.h"
#include "models/media_kind.h"

// The two media lists with their rules: rows of generated name and source in the
// operator's order, the one file-type rule, the naming rule, and the busy refusal (no
// list changes while a build runs). Every operation returns the operator's texts it
// has to tell (empty when there is nothing to say); a front end shows them.
class CMediaLists {
public:
    using Texts = std::vector<std::string>;

    CMediaList& List(MediaKind kind) { return kind == MediaKind::Video ? m_videos : m_pictures; }
    const CMediaList& List(MediaKind kind) const { return kind == MediaKind::Video ? m_videos : m_pictures; }
    CMediaList& Videos() { return m_videos; }
    CMediaList& Pictures() { return m_pictures; }
    const CMediaList& Videos() const { return m_videos; }
    const CMediaList& Pictures() const { return m_pictures; }

    // Asked before every change: while it answers true, the lists refuse with the
    // busy text. A front end points it at its runner.
    void SetBusyCheck(std::function<bool()> busy) { m_busy = std::move(busy); }
    bool Busy() const { return m_busy && m_busy(); }

    // Appends files as rows of the list, each under the next generated name. With
    // checkType (the file dialog's answer) a file of another type is refused; without,
    // the caller has settled the list (a checked drop, --video, --picture).
    Texts Add(MediaKind kind, const std::vector<std::string>& paths, bool checkType);
    // Inserts files at row (0..count), under generated names as Add does.
    Texts Insert(MediaKind kind, int row, const std::vector<std::string>& paths);
    // The selected rows go, top to bottom; the hint when none is selected.
    Texts DeleteSelected(MediaKind kind);
    Texts DeleteAll(MediaKind kind);
    Texts Delete(MediaKind kind, const std::vector<int>& rows);
    // Moves count rows starting at from so that the first lands at to.
    Texts Move(MediaKind kind, int from, int count, int to);
    // Gives a row a new source (a converted copy); the generated name keeps its number
    // and takes the new source's extension.
    Texts ReplaceSource(MediaKind kind, int row, const std::string& source);

private:
    // The busy text when a build runs, else empty.
    Texts Refusal() const;

    CMediaList m_videos;
    CMediaList m_pictures;
    std::function<bool()> m_busy;
};
