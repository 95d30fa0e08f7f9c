// A main() for a fuzz target outside libFuzzer: runs the target once over
// each seed named on the command line, so that the normal build keeps every
// target linking and its seeds passing. An argument is a file, or "N:file"
// to put the byte N in front of the file's bytes. A failing seed aborts (as
// the target does under the fuzzer); a seed that cannot be read fails.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

int main(int argc, char **argv)
{
    int ran = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::vector<std::uint8_t> bytes;
        if (const auto colon = arg.find(':');
            colon != std::string::npos && colon > 0 && arg.find_first_not_of("0123456789") == colon) {
            bytes.push_back(std::uint8_t(std::atoi(arg.substr(0, colon).c_str())));
            arg.erase(0, colon + 1);
        }
        std::ifstream in(arg, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read the seed %s\n", arg.c_str());
            return 1;
        }
        bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::fprintf(stderr, "%s (%zu bytes)\n", argv[i], bytes.size());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        ++ran;
    }
    std::fprintf(stderr, "%d seeds passed\n", ran);
    return ran > 0 ? 0 : 1;
}
