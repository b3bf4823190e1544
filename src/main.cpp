// Program entry: the command-line conversion or the main window.
#include <cstdio>

int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    std::fprintf(stderr, "talvo: not built yet\n");
    return 1;
}
