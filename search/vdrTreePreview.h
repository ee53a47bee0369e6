#pragma once
// The tree preview of a search result: its rows grouped by the values of the level fields into
// the nodes of a tree, and the filter that shows a node's rows in the grid.
//
// A node of level i stands for the rows whose values of levels 0 to i equal, letter case
// ignored, the node's text and those of its ancestors; its text is the value in the first such
// row (in the data set's view order). A null value and an empty text are the same value, the
// empty text. Choosing a node must show exactly the rows grouped under it, so the filter
// compares the same way: the node's text without regard to letter case (the data set's
// foCaseInsensitive option) and, for an empty text, null cells as well.
#include <string>
#include <vector>

#include "dbaccess/DataSet.h"
#include "ui/ComCtrls.h"

namespace vindra {

// The image of group nodes and of nodes of the last level in the form's tree image list.
inline constexpr int kTreeGroupImage = 0;
inline constexpr int kTreeLeafImage = 2;

// The level fields named by a comma text, when every one of them is a field of the result;
// none otherwise (a blank text names none).
std::vector<std::string> ReadTreeLevels(const std::string& filterOn, const tDataSet& result);

// Adds to `tree` (left unsorted) one node per group of the result's rows on every level, in one
// pass over the rows in view order; the data set's cursor does not move. Returns the number of
// top-level nodes made. Each row costs one look-up in a hash table per level: the groups are
// told apart by their parent node and their text folded to upper case, so no separator inside a
// value can make two paths meet.
int BuildTreeGroups(ui::TreeView& tree, const tDataSet& result, const std::vector<std::string>& levels);

// The filter text that passes exactly the rows grouped under `node` (with foCaseInsensitive):
// one condition per level from the node's up to its top-level ancestor, deepest first. Empty
// for no node.
std::string TreeNodeFilter(const ui::TreeNode* node, const std::vector<std::string>& levels);

}  // namespace vindra
