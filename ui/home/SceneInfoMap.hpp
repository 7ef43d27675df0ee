#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "device/showmap/Zone.hpp"
#include "ui/home/SceneInfo.hpp"

namespace qr {

// The records of one zone by scene number, kept in the zone's scene order:
// the card's run state is that of the first running or paused scene in that
// order, which is not the order of the numbers.
class SceneInfoMap {
public:
    using Entry = std::pair<int, SceneInfo>;

    // One record per number, in order, made from the first scene of that
    // number: a show map may give two scenes one number, and the controller's
    // states are merged into the first of them (Talvo 11 merges into it
    // alone), so its record is the one every tile of the number shows.
    static SceneInfoMap ofScenes(const std::vector<ZoneScene>& scenes, bool withFavourite);

    SceneInfo* find(int sceneIndex);
    const SceneInfo* find(int sceneIndex) const;
    // A new number goes last, a known one keeps its place.
    void set(int sceneIndex, SceneInfo info);

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    std::vector<Entry>::iterator begin() { return entries_.begin(); }
    std::vector<Entry>::iterator end() { return entries_.end(); }
    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
    // Where each number's record is in entries_: a zone of many scenes is
    // looked up tile by tile.
    std::unordered_map<int, std::size_t> positions_;
};

// Shared by the page that builds the records and the card that changes them:
// a card may still run a timer after its page has replaced the map.
using SceneInfos = std::shared_ptr<SceneInfoMap>;

}  // namespace qr
