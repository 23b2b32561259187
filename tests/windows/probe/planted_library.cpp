// A library the probe puts beside the program under a name no system folder holds: loaded by
// name, it is found only where the program's own folder is searched.
extern "C" __declspec(dllexport) int quorvane_planted_library() {
    return 1;
}
