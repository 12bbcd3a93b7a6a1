// SPDX-License-Identifier: GPL-3.0-or-later
#include "udisks_drives.h"

#include <map>
#include <memory>
#include <string>
#include <systemd/sd-bus.h>
#include <tuple>

#include "copy/copy_texts.h"
#include "copy/copy_format.h"

namespace {

// The UDisks2 bus name and the three interfaces whose properties are read.
constexpr const char* kService = "org.freedesktop.UDisks2";
constexpr const char* kBlock = "org.freedesktop.UDisks2.Block";
constexpr const char* kFilesystem = "org.freedesktop.UDisks2.Filesystem";
constexpr const char* kDrive = "org.freedesktop.UDisks2.Drive";

// Queued messages are flushed before the connection is closed and released.
struct BusCloser {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct MessageUnref {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using BusPtr = std::unique_ptr<sd_bus, BusCloser>;
using MessagePtr = std::unique_ptr<sd_bus_message, MessageUnref>;

// Holds one call's error and frees it on scope exit; Get passes it to a single call.
class CBusError {
public:
    ~CBusError() { sd_bus_error_free(&m_error); }
    sd_bus_error* Get() { return &m_error; }
    // The error's message, else its name, else empty.
    std::string Text() const { return m_error.message ? m_error.message : (m_error.name ? m_error.name : ""); }

private:
    sd_bus_error m_error = SD_BUS_ERROR_NULL;
};

// The properties of one UDisks2 object that a drive list needs.
struct ObjectFacts {
    // Which of the three interfaces the object has; each is set when its interface appears in the
    // reply.
    bool block = false, filesystem = false, drive = false;
    std::string device, label, type, driveObject, bus;
    std::vector<std::string> mountPoints;
    std::uint64_t size = 0;
    bool removable = false, mediaRemovable = false, hintIgnore = false;
};

// A NUL-terminated byte string sent as "ay".
bool ReadByteString(sd_bus_message* m, std::string& out) {
    const void* data = nullptr;
    std::size_t size = 0;
    if (sd_bus_message_read_array(m, 'y', &data, &size) < 0) return false;
    out.assign(static_cast<const char*>(data), size);
    while (!out.empty() && out.back() == '\0') out.pop_back();
    return true;
}

// Reads the variant of one property into facts, or passes over it.
bool ReadProperty(sd_bus_message* m, const std::string& interface, const std::string& name, ObjectFacts& facts) {
    // Enters the variant only when it holds type; the text pointer belongs to the message, so it
    // is copied out.
    auto readString = [&](const char* type, std::string& out) {
        const char* text = nullptr;
        if (sd_bus_message_enter_container(m, 'v', type) <= 0) return false;
        if (sd_bus_message_read_basic(m, type[0], &text) < 0) return false;
        out = text ? text : "";
        return sd_bus_message_exit_container(m) >= 0;
    };
    auto readBool = [&](bool& out) {
        int value = 0;
        if (sd_bus_message_read(m, "v", "b", &value) < 0) return false;
        out = value != 0;
        return true;
    };
    // Each branch must consume exactly one variant so the caller's exit from the dictionary entry
    // lines up; a false return stops the whole parse.
    if (interface == kBlock && name == "Device") {
        return sd_bus_message_enter_container(m, 'v', "ay") > 0 && ReadByteString(m, facts.device) &&
               sd_bus_message_exit_container(m) >= 0;
    }
    if (interface == kBlock && name == "IdLabel") return readString("s", facts.label);
    if (interface == kBlock && name == "IdType") return readString("s", facts.type);
    if (interface == kBlock && name == "Drive") return readString("o", facts.driveObject);
    // Size is read as 't' straight into the 64-bit field.
    if (interface == kBlock && name == "Size") return sd_bus_message_read(m, "v", "t", &facts.size) >= 0;
    if (interface == kBlock && name == "HintIgnore") return readBool(facts.hintIgnore);
    if (interface == kDrive && name == "Removable") return readBool(facts.removable);
    if (interface == kDrive && name == "MediaRemovable") return readBool(facts.mediaRemovable);
    if (interface == kDrive && name == "ConnectionBus") return readString("s", facts.bus);
    if (interface == kFilesystem && name == "MountPoints") {
        // MountPoints is a variant holding aay: both containers are entered, one byte string is
        // read per mount point, then both are exited.
        if (sd_bus_message_enter_container(m, 'v', "aay") <= 0 || sd_bus_message_enter_container(m, 'a', "ay") <= 0)
            return false;
        while (sd_bus_message_at_end(m, 0) == 0) {
            std::string point;
            if (!ReadByteString(m, point)) return false;
            facts.mountPoints.push_back(point);
        }
        return sd_bus_message_exit_container(m) >= 0 && sd_bus_message_exit_container(m) >= 0;
    }
    // Properties not needed are skipped as one whole variant.
    return sd_bus_message_skip(m, "v") >= 0;
}

// GetManagedObjects: a{oa{sa{sv}}}.
bool ReadObjects(sd_bus_message* m, std::map<std::string, ObjectFacts>& objects) {
    if (sd_bus_message_enter_container(m, 'a', "{oa{sa{sv}}}") <= 0) return false;
    while (sd_bus_message_enter_container(m, 'e', "oa{sa{sv}}") > 0) {
        const char* path = nullptr;
        if (sd_bus_message_read_basic(m, 'o', &path) < 0) return false;
        // operator[] creates the entry the first time the path is seen.
        ObjectFacts& facts = objects[path];
        if (sd_bus_message_enter_container(m, 'a', "{sa{sv}}") <= 0) return false;
        while (sd_bus_message_enter_container(m, 'e', "sa{sv}") > 0) {
            const char* interfaceName = nullptr;
            if (sd_bus_message_read_basic(m, 's', &interfaceName) < 0) return false;
            const std::string interface = interfaceName;
            // |= only ever sets a flag, so interfaces listed one after another all count.
            facts.block |= interface == kBlock;
            facts.filesystem |= interface == kFilesystem;
            facts.drive |= interface == kDrive;
            if (sd_bus_message_enter_container(m, 'a', "{sv}") <= 0) return false;
            while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
                const char* name = nullptr;
                if (sd_bus_message_read_basic(m, 's', &name) < 0) return false;
                if (!ReadProperty(m, interface, name, facts)) return false;
                // Leaves the property's dictionary entry.
                if (sd_bus_message_exit_container(m) < 0) return false;
            }
            // Leaves the property array, then the interface's dictionary entry.
            if (sd_bus_message_exit_container(m) < 0 || sd_bus_message_exit_container(m) < 0) return false;
        }
        // Leaves the interface array, then the object's dictionary entry.
        if (sd_bus_message_exit_container(m) < 0 || sd_bus_message_exit_container(m) < 0) return false;
    }
    return sd_bus_message_exit_container(m) >= 0;
}

BusPtr OpenSystemBus() {
    sd_bus* bus = nullptr;
    // No system bus gives a null pointer, which callers read as UDisks2 missing.
    if (sd_bus_open_system(&bus) < 0) return nullptr;
    return BusPtr(bus);
}

}  // namespace

std::optional<std::vector<RemovableDrive>> UDisksRemovableDrives() {
    BusPtr bus = OpenSystemBus();
    if (!bus) return std::nullopt;
    // A list is asked for while the operator waits: a bus that does not answer soon
    // counts as none, and the mount table answers instead.
    sd_bus_set_method_call_timeout(bus.get(), 5'000'000);
    CBusError error;
    sd_bus_message* reply = nullptr;
    // Any call failure (service absent, timeout, refused) gives nullopt, and the caller falls back
    // to the mount table.
    if (sd_bus_call_method(bus.get(), kService, "/org/freedesktop/UDisks2", "org.freedesktop.DBus.ObjectManager",
                           "GetManagedObjects", error.Get(), &reply, "") < 0)
        return std::nullopt;
    // The reply is released on every return from here on.
    MessagePtr owned(reply);
    std::map<std::string, ObjectFacts> objects;
    // A reply that cannot be read in full is dropped as a whole.
    if (!ReadObjects(reply, objects)) return std::nullopt;

    std::vector<RemovableDrive> drives;
    for (const auto& [path, facts] : objects) {
        // Only block objects with a mounted file system and no HintIgnore are listed.
        if (!facts.block || !facts.filesystem || facts.mountPoints.empty() || facts.hintIgnore) continue;
        auto driveObject = objects.find(facts.driveObject);
        // The drive object must be in the same reply and carry the Drive interface.
        if (driveObject == objects.end() || !driveObject->second.drive) continue;
        const ObjectFacts& drive = driveObject->second;
        // Either removable flag, or a usb or sdio connection bus, is enough.
        if (!drive.removable && !drive.mediaRemovable && drive.bus != "usb" && drive.bus != "sdio") continue;
        RemovableDrive listed;
        // Only the first mount point of a file system is listed.
        listed.mountPoint = facts.mountPoints.front();
        listed.device = facts.device;
        listed.label = facts.label;
        listed.fileSystem = facts.type;
        listed.size = facts.size;
        // The block and drive object paths are kept for UDisksEject.
        listed.udisksBlock = path;
        listed.udisksDrive = facts.driveObject;
        drives.push_back(std::move(listed));
    }
    // Empty when UDisks2 answers but no object qualifies; in object path order, not sorted.
    return drives;
}

Result<void> UDisksEject(const RemovableDrive& drive) {
    BusPtr bus = OpenSystemBus();
    // ENOTCONN stands for a system bus that could not be opened.
    if (!bus) return Failure{kStepPowerOff, drive.mountPoint, AtPath(UiText(kPowerOffFailed), drive.mountPoint), ENOTCONN};
    // Unmount on the block object runs first, then PowerOff on the drive object; the first failure
    // returns, so PowerOff is not called after a failed Unmount.
    for (auto [object, interface, method] : {std::tuple{drive.udisksBlock, kFilesystem, "Unmount"},
                                             std::tuple{drive.udisksDrive, kDrive, "PowerOff"}}) {
        CBusError error;
        // "a{sv}" with a count of 0 sends an empty options dictionary; no reply is kept.
        const int status = sd_bus_call_method(bus.get(), kService, object.c_str(), interface, method, error.Get(),
                                              nullptr, "a{sv}", 0);
        if (status < 0) {
            const std::string reason = error.Text();
            // The errno is the negated status, and the bus error's text, when there is one, is
            // appended in parentheses.
            return Failure{kStepPowerOff, drive.mountPoint,
                           AtPath(UiText(kPowerOffFailed), drive.mountPoint) + (reason.empty() ? "" : Format(UiText(kReasonInParensFormat).c_str(), reason)),
                           -status};
        }
    }
    return {};
}
