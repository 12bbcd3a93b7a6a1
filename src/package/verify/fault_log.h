// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "verify/verify_report.h"

// The faults and notes of one part of the bundle (one model, or the bundle itself),
// gathered apart so that parts can be checked side by side and then reported in order.
class CFaultLog {
public:
    explicit CFaultLog(std::string model) : m_model(std::move(model)) {}

    void Fault(std::string entry, std::string field, std::string expected, std::string found) {
        m_items.push_back({true, {m_model, std::move(entry), std::move(field), std::move(expected), std::move(found)}, {}});
        ++m_faults;
    }
    void Note(std::string line) { m_items.push_back({false, {}, std::move(line)}); }
    std::size_t FaultCount() const { return m_faults; }
    // Where the next fault or note will stand.
    std::size_t Position() const { return m_items.size(); }
    // Moves other's faults and notes in at a position taken earlier, in their order.
    void MoveInAt(std::size_t position, CFaultLog& other) {
        position = std::min(position, m_items.size());
        m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(position),
                       std::make_move_iterator(other.m_items.begin()), std::make_move_iterator(other.m_items.end()));
        m_faults += other.m_faults;
        other.m_items.clear();
        other.m_faults = 0;
    }
    const std::string& Model() const { return m_model; }

    void MoveInto(VerifyReport& report) {
        for (auto& item : m_items) {
            if (item.isFault)
                report.AddFault(std::move(item.fault));
            else
                report.AddNote(std::move(item.note));
        }
        m_items.clear();
        m_faults = 0;
    }

private:
    struct Item {
        bool isFault;
        VerifyFault fault;
        std::string note;
    };
    std::string m_model;
    std::vector<Item> m_items;
    std::size_t m_faults = 0;
};
