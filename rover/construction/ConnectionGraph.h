#pragma once
// Which elements a chain of mutual links leads to from a root.
#include <algorithm>
#include <deque>
#include <unordered_set>
#include <vector>

namespace Zelv::Construction {

// Breadth-first from root; an element c listed by e is taken only when c also lists e. The result
// holds the root and every element reached, in the order they were reached.
template <typename T, typename NeighboursFn>
std::vector<T*> GetAllConnectedElements(T* root, NeighboursFn&& neighbours) {
    std::vector<T*> order{root};
    std::unordered_set<T*> visited{root};
    std::deque<T*> queue{root};
    while (!queue.empty()) {
        T* e = queue.front();
        queue.pop_front();
        for (T* c : neighbours(e)) {
            if (!c || visited.count(c)) continue;
            auto back = neighbours(c);
            if (std::find(back.begin(), back.end(), e) == back.end()) continue;
            visited.insert(c);
            order.push_back(c);
            queue.push_back(c);
        }
    }
    return order;
}

}  // namespace Zelv::Construction
