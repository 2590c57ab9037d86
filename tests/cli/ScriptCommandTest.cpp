// RunScriptCommand as main calls it: exit codes and what reaches each stream.

#include "ScriptCommand.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tolvane {
namespace {

std::string ReadAll(std::FILE* file) {
    std::rewind(file);
    std::string bytes;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.append(buffer, got);
    }
    return bytes;
}

struct Outcome {
    int rc;
    std::string out;
    std::string err;
};

Outcome RunCommand(const std::vector<std::string>& args) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int rc = RunScriptCommand(args, out, err);
    Outcome run{rc, ReadAll(out), ReadAll(err)};
    std::fclose(out);
    std::fclose(err);
    return run;
}

class ScriptCommandTest : public testing::Test {
protected:
    void SetUp() override {
        std::string name = (std::filesystem::temp_directory_path() / "tolvane-cli-XXXXXX").string();
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        folder_ = name;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // A logins file named `name` holding `bytes`, with `mode`.
    std::string Logins(const std::string& name, const std::string& bytes, mode_t mode = 0600) {
        const std::string path = (folder_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        chmod(path.c_str(), mode);
        return path;
    }

    std::filesystem::path folder_;
};

// Each refusal in one place: exit 2, one line on the error stream naming the
// problem, nothing on the output stream.
TEST_F(ScriptCommandTest, RefusalsExit2WithOneLineAndNoOutput) {
    const std::string empty = Logins("empty", "");
    const std::string blank = Logins("blank", "\n  \n\t\r\n");
    const std::string bomOnly = Logins("bom", "\xEF\xBB\xBF\n");
    const std::string comments = Logins("comments", "# user password\n#\n");
    const std::string open = Logins("open", "a 1\nb 2\nc 3\n", 0640);
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--ros", "7", "--mode", "pcc", "--logins", empty}, empty + " holds 0 logins for 3 lines"},
        {{"--ros", "6", "--mode", "nth", "--logins", blank}, blank + " holds 0 logins for 3 lines"},
        {{"--ros", "7", "--mode", "nth", "--adslnum", "1", "--logins", bomOnly},
         bomOnly + " holds 0 logins for 1 line"},
        {{"--ros", "7", "--undo", "--adslnum", "2", "--logins", comments},
         comments + " holds 0 logins for 2 lines"},
        {{"--ros", "7", "--mode", "nth", "--logins", open},
         open + " has mode 0640: others may read or change the passwords in it; chmod 600 it"},
        {{"--mode", "nth", "-o=x"}, "-o takes its value without \"=\""},
        {{"--ros", "7", "--undo=1"}, "--undo takes no value"},
        {{"--help=all"}, "--help takes no value"},
        {{"--ros", "7", "--mode", "nth", "--weights", "01,1,1"},
         "--weights: \"01\" is not a weight from 1 to 16"},
        {{"--ros", "7", "--mode", "nth", "--adslnum", "03"},
         "line count (adslnum): \"03\" is not a whole number from 1 to 64"},
        {{"--mode", "nth", "--wan-interfaces", "ether2,ether3,ether4"},
         "--wan-interfaces needs --ros 6 or 7"},
    };
    for (const auto& c : cases) {
        const Outcome run = RunCommand(c.args);
        const std::string label = testing::PrintToString(c.args);
        EXPECT_EQ(run.rc, kExitUsage) << label;
        EXPECT_EQ(run.out, "") << label;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << label << ": " << run.err;
        EXPECT_EQ(run.err.rfind("tolvane-script: ", 0), 0u) << label << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << label << ": " << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists("x")) << "-o=x wrote a file";
    EXPECT_FALSE(std::filesystem::exists("=x")) << "-o=x wrote a file";
}

// A BOM and comments change nothing in the script; without them the BOM would
// have become part of the first user name.
TEST_F(ScriptCommandTest, BomAndCommentsAreNotLogins) {
    const std::string plain = Logins("plain", "first@isp s3cret\nsecond@isp pw\n");
    const std::string dressed = Logins(
        "dressed", "\xEF\xBB\xBF# line 1\r\nfirst@isp s3cret\r\n\r\n# line 2\r\nsecond@isp pw\r\n");
    const std::vector<std::string> base = {"--ros",     "7", "--mode",  "pcc",
                                           "--adslnum", "2", "--logins"};
    auto args = base;
    args.push_back(plain);
    const Outcome want = RunCommand(args);
    ASSERT_EQ(want.rc, 0) << want.err;
    ASSERT_NE(want.out.find("user=\"first@isp\" password=s3cret "), std::string::npos) << want.out;
    args.back() = dressed;
    const Outcome got = RunCommand(args);
    EXPECT_EQ(got.rc, 0) << got.err;
    EXPECT_EQ(got.out, want.out);
    EXPECT_EQ(got.err, "");
}

TEST_F(ScriptCommandTest, HelpAndVersionGoToOutput) {
    const Outcome help = RunCommand({"--help"});
    EXPECT_EQ(help.rc, 0);
    EXPECT_NE(help.out.find("--wan-interfaces"), std::string::npos);
    EXPECT_EQ(help.err, "");
    const Outcome version = RunCommand({"--version"});
    EXPECT_EQ(version.rc, 0);
    EXPECT_EQ(version.out, "1.0.0.0\n");
}

TEST_F(ScriptCommandTest, OutputOptionWritesTheFileAndNothingElse) {
    const std::string target = (folder_ / "script.rsc").string();
    const Outcome toFile = RunCommand({"--ros", "6", "--mode", "nth", "-o" + target});
    EXPECT_EQ(toFile.rc, 0) << toFile.err;
    EXPECT_EQ(toFile.out, "");
    const Outcome toStream = RunCommand({"--ros", "6", "--mode", "nth", "-o", "-"});
    std::ifstream file(target, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(file), {}};
    EXPECT_EQ(written, toStream.out);
    EXPECT_FALSE(written.empty());
}

} // namespace
} // namespace tolvane
