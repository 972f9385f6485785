/*
 * Checks that choosing a data row moves both active points, updates the panel and asks for a
 * redraw, without counting as an edit of the store.
 */
#include "core/processing/views/SelectionPanel.h"

#include <gtest/gtest.h>

namespace ovalis::processing {
namespace {

    TEST(SelectionPanel, DataRowPickMovesBothActivePoints)
    {
        data::OpenDataStore store;
        data::DataSelection &selection = store.Selection;
        // The starting points differ from the 7 picked below, so a point left behind would be
        // noticed.
        selection = {1, 2, 3, 4, 5, 0};
        SelectionPanel panel;
        const std::uint64_t edits = store.EditGeneration();
        // Row 0 is refused and leaves the active point and the redraw request as they were.
        EXPECT_FALSE(selectDataRow(store, 0, panel));
        EXPECT_EQ(selection.ActivePoint, 4);
        EXPECT_EQ(selection.ProcessingRedrawRequest, 0);
        EXPECT_TRUE(selectDataRow(store, 7, panel));
        EXPECT_EQ(selection.ActivePoint, 7);
        EXPECT_EQ(selection.ActiveAcPoint, 7);
        EXPECT_EQ(panel.Label10, 7);
        EXPECT_EQ(selection.ProcessingRedrawRequest, 1);
        EXPECT_EQ(store.EditGeneration(), edits) << "another point shown is no edit";
        panel.showSelection(selection);
        EXPECT_EQ((std::array{panel.Label6, panel.Label7, panel.Label8}), (std::array{1, 2, 3}));
    }

} // namespace
} // namespace ovalis::processing
