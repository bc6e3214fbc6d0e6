#pragma once
// The catalogues, the game config and the reward bundle keep their entries in insertion order; they
// use the engine's ordered map and set. A key the game data does not hold raises KeyNotFoundError.
#include "data/catalogue/DataErrors.h"
#include "engine/services/OrderedMap.h"

namespace Zelv::Data {

template <class K, class V>
using OrderedMap = engine::OrderedMap<K, V, KeyNotFoundError>;
template <class K>
using OrderedSet = engine::OrderedSet<K>;

using StringHash = engine::TransparentStringHash;
using StringEq = engine::TransparentStringEq;

}  // namespace Zelv::Data
