#pragma once

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace ovalis::test {

/// Arrays handed to or returned by a reference script, by name.
using ReferenceArrays = std::map<std::string, std::vector<double>>;

/// True when Debian's Python has every module of the space-separated list.
inline bool pythonHas(const std::string &modules)
{
    std::string imports;
    std::istringstream names(modules);
    for (std::string name; names >> name;)
        imports += "import " + name + "; ";
    const std::string command = "/usr/bin/python3 -c '" + imports + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

/// Runs a reference computation in Debian's Python on the same arrays as the code under test.
/// The script sees numpy as `np` and each input as a float64 array in the dict `inp`; it puts
/// its results, anything that numpy can turn into a float64 array, into the dict `out`.
/// Fails the calling test (and returns no arrays) when the script fails.
inline ReferenceArrays runPythonReference(const std::string &script, const ReferenceArrays &inputs)
{
    const TempFolder folder("ref");
    const std::filesystem::path &dir = folder.path();
    std::ostringstream prelude;
    prelude << "import numpy as np, os, sys\n_ovalis_dir = sys.argv[1]\ninp = {}\n";
    for (const auto &[name, values] : inputs) {
        std::ofstream f(dir / (name + ".in"), std::ios::binary);
        f.write(reinterpret_cast<const char *>(values.data()),
                static_cast<std::streamsize>(values.size() * sizeof(double)));
        prelude << "inp['" << name << "'] = np.fromfile(os.path.join(_ovalis_dir, '" << name
                << ".in'), dtype='<f8')\n";
    }
    prelude << "out = {}\n";
    const std::string epilogue = "\nwith open(os.path.join(_ovalis_dir, 'names'), 'w') as f:\n"
                                 "    for k, v in out.items():\n"
                                 "        np.asarray(v, dtype='<f8').ravel().tofile("
                                 "os.path.join(_ovalis_dir, k + '.out'))\n"
                                 "        f.write(k + '\\n')\n";
    {
        std::ofstream f(dir / "ref.py");
        f << prelude.str() << script << epilogue;
    }
    const std::string command =
            "/usr/bin/python3 '" + (dir / "ref.py").string() + "' '" + dir.string() + "'";
    ReferenceArrays results;
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << "the reference script failed:\n" << script;
    } else {
        std::ifstream list(dir / "names");
        for (std::string name; std::getline(list, name);) {
            std::ifstream f(dir / (name + ".out"), std::ios::binary | std::ios::ate);
            const auto bytes = static_cast<std::size_t>(f.tellg());
            std::vector<double> values(bytes / sizeof(double));
            f.seekg(0);
            f.read(reinterpret_cast<char *>(values.data()), static_cast<std::streamsize>(bytes));
            results[name] = std::move(values);
        }
    }
    return results;
}

/// Skips the calling test when Debian's Python lacks one of the modules.
#define OVALIS_REQUIRE_PYTHON(modules)                                                             \
    do {                                                                                           \
        if (!::ovalis::test::pythonHas(modules))                                                   \
            GTEST_SKIP() << "Debian's python3 lacks " << (modules);                                \
    } while (false)

} // namespace ovalis::test
