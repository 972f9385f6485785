/*
 * Drives the editor's apply pass from typed fields to the written mode file and checks what the
 * pass reports and changes on the way. Caption rules and value checks may rewrite the fields
 * first, then the corrected values are written; a refused check ends the pass with the earlier
 * file intact. The fixture keeps one limits cache for the whole test, so successive passes share
 * the limits read from "Def.txt". Tests observe those limits through the colour given to a
 * potential of 5, which lies inside a limit of 10 and outside a limit of 2.
 */
#include "core/techniques/EditorApply.h"

#include "core/common/AtomicFile.h"
#include "core/instrument/ProtectiveLimitsCache.h"
#include "core/techniques/ModeParameterFile.h"
#include "support/CheckFixtures.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

using namespace ovalis;
using namespace ovalis::techniques;
namespace fs = std::filesystem;
using Colour = FieldColour::Colour;

namespace {

class EditorApplyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directories(folder / "CfgFiles");
        ASSERT_TRUE(instrument::writeProtectiveLimits(limitsFile(), {10.0, -10.0, 1.0, -1.0}));
    }

    fs::path limitsFile() const { return folder / "CfgFiles" / "Def.txt"; }

    // Fetches the limits through the shared cache on each call, as a real validation would, so a
    // test can change "Def.txt" between two passes and see whether the change was noticed.
    // Corrections land in the caller's `fields`, because it is taken by reference.
    EditorApplyReport apply(EditorFields &fields, const fs::path &file)
    {
        CheckContext checks{config, cache.limits(limitsFile())};
        checks.separator = ',';
        checks.rangeLimit = 5000.0;
        return applyEditor(fields, {{config, 1}, checks, file, 0.0, 0.0});
    }

    /// Rewrites "Def.txt" in place, the same inode and size, and gives it `stamp` as its time.
    void rewriteInPlace(const instrument::ProtectiveLimits &limits, fs::file_time_type stamp)
    {
        const fs::path scratch = folder / "scratch.txt";
        ASSERT_TRUE(instrument::writeProtectiveLimits(scratch, limits));
        std::ifstream in(scratch, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        // Equal sizes are a precondition of the cache test: with a different length the file could
        // be told apart without its time.
        ASSERT_EQ(bytes.size(), fs::file_size(limitsFile()));
        // Truncating the existing file keeps it the same file, where a replace by rename would
        // not. The temporary stream closes at the end of this statement, so its flush cannot
        // overwrite the time set next.
        std::ofstream(limitsFile(), std::ios::binary | std::ios::trunc) << bytes;
        fs::last_write_time(limitsFile(), stamp);
    }

    // Searches from the back, so when a component was coloured more than once the latest colour
    // counts; a component that was not coloured gives nullopt.
    static std::optional<Colour> lastColour(
            const std::vector<FieldColour> &colours, const std::string &component)
    {
        const auto it = std::find_if(colours.rbegin(), colours.rend(),
                [&component](const FieldColour &c) { return c.component == component; });
        return it == colours.rend() ? std::nullopt : std::optional<Colour>(it->colour);
    }

    instrument::DeviceConfig config = test::model();
    instrument::ProtectiveLimitsCache cache;
    // Members are initialised in the order they are declared: the temporary folder must come
    // before `folder`, and `folder` before `modeFile`, which is built from it.
    const test::TempFolder m_folder{"apply"};
    const fs::path folder = m_folder.path();
    fs::path modeFile = folder / "CfgFiles" / "mode.txt";
};

} // namespace

TEST_F(EditorApplyTest, OnePassRunsCaptionsChecksAndTheWriteInOrder)
{
    EditorFields f = test::fields(ModeKind::CyclicSweep);
    f.CheckBox3 = false;
    f.Edit4 = "7"; // a stop value without its box: the caption rules clear it
    f.Edit33 = "40000"; // beyond the idle cycles' limit: the check lowers it
    f.Edit19 = "3";
    const EditorApplyReport r = apply(f, modeFile);

    ASSERT_EQ(r.outcome, EditorApplyOutcome::Written) << r.message;
    EXPECT_TRUE(r.ok());
    EXPECT_FALSE(r.captions.pulseKind);
    EXPECT_EQ(f.Edit4, "0");
    EXPECT_EQ(f.Edit33, "32000");
    // Red does not by itself mean a refusal: 40000 was lowered to 32000, the field is marked, and
    // the pass still ends as Written.
    EXPECT_EQ(lastColour(r.check.colours, "Edit33"), Colour::Red);
    EXPECT_EQ(f.Edit19, "3");
    EXPECT_EQ(r.stepDescription, stepDescription(f));
    EXPECT_DOUBLE_EQ(r.factors.time, 1.0);

    const Result<ModeParameters> written = ModeParameterFile::read(modeFile, ModeFileExtent::Whole);
    ASSERT_TRUE(written) << written.message();
    EXPECT_EQ(written->kind, ModeKind::CyclicSweep);
    EXPECT_EQ(written->cyclicSweep.cycles, 3);
    EXPECT_EQ(written->cyclicSweep.idleOrSkippedCycles, 32000);
    EXPECT_EQ(written->stopPotential.value, 0.0);
    // The estimate of this very pass goes with the file.
    ASSERT_TRUE(r.check.forecast.estimated);
    // The tolerance is relative, one part in 1e9, so it grows with the duration instead of
    // depending on its size.
    EXPECT_NEAR(
            written->ForecastDuration, r.check.forecast.duration, 1e-9 * r.check.forecast.duration);
}

TEST_F(EditorApplyTest, AFailedCheckOrWriteKeepsThePreviousFile)
{
    EditorFields valid = test::fields(ModeKind::Stationary);
    ASSERT_EQ(apply(valid, modeFile).outcome, EditorApplyOutcome::Written);
    const Result<std::string> before = common::readWholeFile(modeFile);
    ASSERT_TRUE(before);

    // "5-3" begins with a valid number and "abc" does not; both must be refused as whole texts.
    // The typed text stays in the field so the user can correct it.
    for (const std::string typed : {"5-3", "abc"}) {
        SCOPED_TRACE(typed);
        EditorFields f = test::fields(ModeKind::Stationary);
        f.Edit7 = typed;
        const EditorApplyReport r = apply(f, modeFile);
        EXPECT_EQ(r.outcome, EditorApplyOutcome::Refused);
        EXPECT_FALSE(r.ok());
        ASSERT_TRUE(r.check.error);
        EXPECT_EQ(r.message, *r.check.error);
        EXPECT_EQ(f.Edit7, typed);
        EXPECT_EQ(lastColour(r.check.colours, "Edit7"), Colour::Red);
        EXPECT_TRUE(r.stepDescription.empty());
        // Compares contents rather than existence, since the file from the valid pass is there in
        // either case.
        EXPECT_EQ(*common::readWholeFile(modeFile), *before);
    }

    EditorFields f = test::fields(ModeKind::Stationary);
    // The fields are valid here, so the pass gets through its checks and fails at the write,
    // because the parent folder does not exist.
    const EditorApplyReport r = apply(f, folder / "absent" / "mode.txt");
    EXPECT_EQ(r.outcome, EditorApplyOutcome::WriteFailed);
    EXPECT_FALSE(r.message.empty());

    // Without a technique there is nothing to write, and no text stops the pass.
    EditorFields none = test::fields(ModeKind::None);
    none.Edit28 = "abc";
    EXPECT_EQ(apply(none, folder / "CfgFiles" / "none.txt").outcome, EditorApplyOutcome::Checked);
    EXPECT_FALSE(fs::exists(folder / "CfgFiles" / "none.txt"));
}

TEST_F(EditorApplyTest, AMissingLimitsFileWarnsAtEveryValidation)
{
    fs::remove(limitsFile());
    // Two passes through one cache: a missing file must not be remembered as already reported, or
    // the second pass would lose its warning. The warning does not stop the write.
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        EditorFields f = test::fields(ModeKind::Stationary);
        f.Edit3 = "5";
        const EditorApplyReport r = apply(f, modeFile);
        ASSERT_EQ(r.outcome, EditorApplyOutcome::Written) << r.message;
        ASSERT_TRUE(r.check.warning);
        EXPECT_NE(r.check.warning->text.find("Защитные пределы не заданы"), std::string::npos);
        EXPECT_NE(r.check.warning->text.find("Def.txt"), std::string::npos);
    }

    // The file that then appears is read at the next validation.
    ASSERT_TRUE(instrument::writeProtectiveLimits(limitsFile(), {2.0, -10.0, 1.0, -1.0}));
    EditorFields f = test::fields(ModeKind::Stationary);
    f.Edit3 = "5";
    const EditorApplyReport r = apply(f, modeFile);
    EXPECT_EQ(lastColour(r.check.colours, "Edit3"), Colour::Orange);
    ASSERT_TRUE(r.check.warning);
    EXPECT_EQ(r.check.warning->text.find("Защитные пределы не заданы"), std::string::npos);
}

TEST_F(EditorApplyTest, LimitsAreReadAgainWhenTheFileChangesOrTheyAreApplied)
{
    // Makes one complete pass with fresh fields, so the colour depends on the limits in the cache
    // and not on an earlier correction. The first call also fills the cache with the limits from
    // SetUp.
    auto edit3Colour = [this] {
        EditorFields f = test::fields(ModeKind::Stationary);
        f.Edit3 = "5";
        return lastColour(apply(f, modeFile).check.colours, "Edit3");
    };
    ASSERT_EQ(edit3Colour(), Colour::White);

    // New contents under the old stamp are not read: the limits are not read at each validation.
    const fs::file_time_type stamp = fs::last_write_time(limitsFile());
    // With the new limit of 2 the value 5 would be orange; white shows that the cached 10 is still
    // in use.
    rewriteInPlace({2.0, -10.0, 1.0, -1.0}, stamp);
    EXPECT_EQ(edit3Colour(), Colour::White);

    // A new modification time is.
    rewriteInPlace({2.0, -10.0, 1.0, -1.0}, stamp + std::chrono::seconds(2));
    EXPECT_EQ(edit3Colour(), Colour::Orange);

    // So are limits the protective-limits window applied, whatever the stamp.
    rewriteInPlace({10.0, -10.0, 1.0, -1.0}, stamp + std::chrono::seconds(2));
    EXPECT_EQ(edit3Colour(), Colour::Orange);
    cache.reload();
    EXPECT_EQ(edit3Colour(), Colour::White);
}
