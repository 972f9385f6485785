#include "core/processing/views/SelectionPanel.h"

#include <gtest/gtest.h>

namespace ovalis::processing {
namespace {

    TEST(SelectionPanel, DataRowPickMovesBothActivePoints)
    {
        data::DataSelection selection{1, 2, 3, 4, 5, 0};
        SelectionPanel panel;
        EXPECT_FALSE(selectDataRow(selection, 0, panel));
        EXPECT_EQ(selection.ActivePoint, 4);
        EXPECT_EQ(selection.ProcessingRedrawRequest, 0);
        EXPECT_TRUE(selectDataRow(selection, 7, panel));
        EXPECT_EQ(selection.ActivePoint, 7);
        EXPECT_EQ(selection.ActiveAcPoint, 7);
        EXPECT_EQ(panel.Label10, 7);
        EXPECT_EQ(selection.ProcessingRedrawRequest, 1);
        panel.showSelection(selection);
        EXPECT_EQ((std::array{panel.Label6, panel.Label7, panel.Label8}), (std::array{1, 2, 3}));
    }

} // namespace
} // namespace ovalis::processing
