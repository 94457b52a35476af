/*
 * Finds where loading a configuration JSON takes a value other than the text gives, and counts
 * each kind in a LoadChanges. repairNumbers runs first and writes 0 over nulls and
 * out-of-float-range numbers where a profile keeps floats. findReaderChanges is for a text that
 * the readers then took whole, so it can read those places as floats and fetch descriptions,
 * labels and hotkeys with at(). Every place is named by a JSON pointer built up level by level,
 * such as "/cameraControls/0/animations/2/1/label".
 */
#include "overlay/config_load_changes.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <initializer_list>
#include <set>

namespace Zo::KV9RudiVeruv {

using nlohmann::json;

void ChangedPlaces::add(const std::string& where) {
    // The post-increment tests the old count, so only the first place is kept; later ones only
    // raise the count.
    if (count++ == 0) first = where;
}

bool LoadChanges::changed() const {
    // Nulls are left out of the sum: a null is the writer's own form of a non-finite float.
    return beyondFloat.count + droppedKeyframes.count + cutTexts.count + unknownMembers.count +
               hotkeys.count !=
           0;
}

namespace {

constexpr std::initializer_list<const char*> kTopKeys = {"cameraControls", "hotkeyAnimation",
                                                         "hotkeyPause", "hotkeyDisplay"};
constexpr std::initializer_list<const char*> kProfileKeys = {"description", "animations",
                                                             "timedEvents"};
constexpr std::initializer_list<const char*> kPointFloats = {"x", "y", "z", "r1", "r2", "r3"};
constexpr std::initializer_list<const char*> kPointKeys = {"x",  "y",  "z",    "r1",
                                                           "r2", "r3", "label"};
constexpr std::initializer_list<const char*> kEventFloats = {"gameTime", "relativeTime"};
constexpr std::initializer_list<const char*> kEventKeys = {"gameTime", "relativeTime",
                                                           "willSwitchPause",
                                                           "willSwitchAnimation"};

// Only a null or a non-finite number is rewritten; any other value returns early, so the
// assignment below is skipped.
void repairAt(json& value, const std::string& where, LoadChanges& changes) {
    if (value.is_null()) {
        changes.nulls.add(where);
    } else if (value.is_number() && !std::isfinite(value.get<float>())) {
        changes.beyondFloat.add(where);
    } else {
        return;
    }
    value = 0.0;
}

void repairMembers(json& object, std::initializer_list<const char*> keys, const std::string& where,
                   LoadChanges& changes) {
    // A member that is not an object is left alone here.
    if (!object.is_object()) return;
    for (const char* key : keys) {
        const auto member = object.find(key);
        // Absent keys are skipped, so a point with only "x" and "y" repairs just those two.
        if (member != object.end()) repairAt(*member, where + '/' + key, changes);
    }
}

// Each element of the array `key` of `object`, with its pointer; nothing where the reader will
// refuse the shape.
template <typename Json, typename Visit>
void forEachElement(Json& object, const char* key, const std::string& where, Visit visit) {
    if (!object.is_object()) return;
    const auto array = object.find(key);
    if (array == object.end() || !array->is_array()) return;
    for (std::size_t i = 0; i < array->size(); ++i) {
        // For key "animations" at "/cameraControls/1" and i = 2, the pointer is
        // "/cameraControls/1/animations/2".
        visit((*array)[i], where + '/' + key + '/' + std::to_string(i));
    }
}

void findUnknownKeys(const json& object, std::initializer_list<const char*> known,
                     const std::string& where, LoadChanges& changes) {
    for (const auto& member : object.items()) {
        bool isKnown = false;
        // A linear scan over the short key list; every member that matches none of the keys is
        // counted on its own.
        for (const char* key : known) isKnown = isKnown || member.key() == key;
        if (!isKnown) changes.unknownMembers.add(where + '/' + member.key());
    }
}

void findCutText(const json& text, const std::string& where, LoadChanges& changes) {
    if (text.get_ref<const std::string&>().find('\0') != std::string::npos) {
        changes.cutTexts.add(where);
    }
}

// The save writes the hotkey as its one byte: a lower-case letter it writes in upper case and an
// empty text as NUL, which is the same hotkey. Anything else it would not give back.
void findChangedHotkey(const json& text, const std::string& where, LoadChanges& changes) {
    const std::string& value = text.get_ref<const std::string&>();
    // An empty text and a single NUL stand for the same hotkey, so neither counts.
    if (value.empty() || value == std::string(1, '\0')) return;
    const char byte = value[0];
    const bool letter = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
    // "q" and "Q" pass; "ab", "5" and "é" (two bytes) are each counted.
    if (value.size() != 1 || !letter) changes.hotkeys.add(where);
}

void findProfileChanges(const json& profile, const std::string& where, LoadChanges& changes) {
    findUnknownKeys(profile, kProfileKeys, where, changes);
    findCutText(profile.at("description"), where + "/description", changes);
    // A std::set<float> compares by value, so -0.0 and 0.0 land on one entry and the second is
    // counted as dropped.
    std::set<float> times;  // as the keyframe map orders them: -0 and 0 are one time
    forEachElement(profile, "animations", where, [&](const json& pair, const std::string& at) {
        // A pair of size 4 adds ".../2" and ".../3"; only the time and the point are read.
        for (std::size_t extra = 2; extra < pair.size(); ++extra) {
            changes.unknownMembers.add(at + '/' + std::to_string(extra));
        }
        // The time is read as a float, so two doubles that round to one float are one time too.
        if (!times.insert(pair.at(0).get<float>()).second) {
            changes.droppedKeyframes.add(at);
            return;  // the whole pair is gone: its point's details do not count again
        }
        const json& point = pair.at(1);
        findUnknownKeys(point, kPointKeys, at + "/1", changes);
        findCutText(point.at("label"), at + "/1/label", changes);
    });
    forEachElement(profile, "timedEvents", where, [&](const json& event, const std::string& at) {
        findUnknownKeys(event, kEventKeys, at, changes);
    });
}

}  // namespace

LoadChanges repairNumbers(json& config) {
    LoadChanges changes;
    forEachElement(config, "cameraControls", "", [&](json& profile, const std::string& at) {
        forEachElement(profile, "animations", at, [&](json& pair, const std::string& pairAt) {
            // A pair that is not an array or is empty is left for the reader to refuse.
            if (!pair.is_array() || pair.empty()) return;
            repairAt(pair[0], pairAt + "/0", changes);
            // A pair holding only its time has no point to repair.
            if (pair.size() > 1) repairMembers(pair[1], kPointFloats, pairAt + "/1", changes);
        });
        forEachElement(profile, "timedEvents", at, [&](json& event, const std::string& eventAt) {
            repairMembers(event, kEventFloats, eventAt, changes);
        });
    });
    return changes;
}

void findReaderChanges(const json& config, LoadChanges& changes) {
    findUnknownKeys(config, kTopKeys, "", changes);
    forEachElement(config, "cameraControls", "", [&](const json& profile, const std::string& at) {
        findProfileChanges(profile, at, changes);
    });
    for (const char* key : {"hotkeyAnimation", "hotkeyPause", "hotkeyDisplay"}) {
        // at() here expects each of the three hotkeys to be present, as a text the readers took.
        findChangedHotkey(config.at(key), std::string("/") + key, changes);
    }
}

}  // namespace Zo::KV9RudiVeruv
