#pragma once

// What the load of a configuration text takes otherwise than the text says it. Null is the
// writer's own form of a non-finite float and is read as 0; the load is whole when nothing else
// differs. A number beyond a float, a keyframe whose time an earlier one has, a text cut at a
// NUL, keys the format does not know, elements of a keyframe pair beyond the second and a hotkey
// text that is not the hotkey it gives are changes: the file then holds more than a save would
// give back, so the save keeps its bytes first.

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <string>

namespace Zo::KV9RudiVeruv {

// How many places of one kind, and the JSON pointer of the first one ("/cameraControls/0/...").
struct ChangedPlaces {
    std::size_t count = 0;
    std::string first;

    void add(const std::string& where);
};

struct LoadChanges {
    ChangedPlaces nulls;             // read as 0; not a change
    ChangedPlaces beyondFloat;       // read as 0
    ChangedPlaces droppedKeyframes;  // a time an earlier keyframe of the profile has
    ChangedPlaces cutTexts;          // a description or label holding a NUL
    ChangedPlaces unknownMembers;    // a key the format does not know, a pair's third element
    ChangedPlaces hotkeys;           // a text that is neither the letter in either case nor empty

    // Something of the file is not given back by a save.
    bool changed() const;
};

// Sets 0 at every place of `config` where a profile keeps a float (a keyframe's time and its six
// values, an event's two times) and the value is null or a number beyond a float, counting them.
// A boolean stays (read as 1 or 0); any other type stays for the records' readers to refuse.
LoadChanges repairNumbers(nlohmann::json& config);

// Adds the changes the records' readers make, for a text that they took whole.
void findReaderChanges(const nlohmann::json& config, LoadChanges& changes);

}  // namespace Zo::KV9RudiVeruv
