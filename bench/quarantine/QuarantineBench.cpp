// Times quarantining and restoring a large file, and checks that the restored
// file is the source byte for byte. The quarantine flushes its copy to disk
// before it deletes the source, so its baseline is CopyFileA followed by a
// flush of the copy; the restore does not flush, so its baseline is CopyFileA.
#include "quarantine/QuarantineStore.h"
#include "support/Programs.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Written in 1 MiB chunks, so 256 chunks make the source.
constexpr DWORD FileMiB = 256;
constexpr DWORD ChunkLength = 1 << 20;
constexpr int Runs = 3;

double Seconds()
{
    return NowMs() / 1000.0;
}

// Every byte value in order, interleaved with a pseudo-random stream, so that
// both the full byte range and incompressible data pass through.
void FillChunk(BYTE* chunk, DWORD index, unsigned* state)
{
    // Alternates 4096-byte blocks: even blocks count up from index, so each chunk differs; odd
    // blocks take xorshift output, e.g. i = 4096 falls in block 1 and is random.
    for (DWORD i = 0; i < ChunkLength; ++i) {
        if ((i / 4096) % 2 == 0) {
            chunk[i] = static_cast<BYTE>(i + index);
        } else {
            *state ^= *state << 13;
            *state ^= *state >> 17;
            *state ^= *state << 5;
            chunk[i] = static_cast<BYTE>(*state >> 24);
        }
    }
}

bool WriteSource(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const std::unique_ptr<BYTE[]> chunk(new BYTE[ChunkLength]);
    // Fixed seed: every run of the bench writes the same source.
    unsigned state = 0x2545F491;
    bool ok = true;
    for (DWORD index = 0; ok && index < FileMiB; ++index) {
        FillChunk(chunk.get(), index, &state);
        DWORD written = 0;
        ok = WriteFile(file, chunk.get(), ChunkLength, &written, nullptr) && written == ChunkLength;
    }
    CloseHandle(file);
    return ok;
}

bool SameContent(const std::string& a, const std::string& b)
{
    HANDLE fa = CreateFileA(a.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE fb = CreateFileA(b.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    bool same = fa != INVALID_HANDLE_VALUE && fb != INVALID_HANDLE_VALUE;
    const std::unique_ptr<BYTE[]> ba(new BYTE[ChunkLength]);
    const std::unique_ptr<BYTE[]> bb(new BYTE[ChunkLength]);
    while (same) {
        DWORD ra = 0;
        DWORD rb = 0;
        // Both files are read a chunk at a time; a shorter file fails on ra != rb, and both
        // reaching their end together gives ra == 0 and stops with same still true.
        same = ReadFile(fa, ba.get(), ChunkLength, &ra, nullptr) && ReadFile(fb, bb.get(), ChunkLength, &rb, nullptr) &&
               ra == rb && std::memcmp(ba.get(), bb.get(), ra) == 0;
        if (ra == 0)
            break;
    }
    if (fa != INVALID_HANDLE_VALUE)
        CloseHandle(fa);
    if (fb != INVALID_HANDLE_VALUE)
        CloseHandle(fb);
    return same;
}

// CopyFileA, then the copy flushed to disk as the quarantine flushes its own.
bool CopyAndFlush(const std::string& from, const std::string& to)
{
    // TRUE makes the copy fail if the target exists, which is why main removes it after each run.
    if (!CopyFileA(from.c_str(), to.c_str(), TRUE))
        return false;
    // Reopened for writing because FlushFileBuffers needs a handle with write access.
    HANDLE file = CreateFileA(to.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool flushed = FlushFileBuffers(file) != FALSE;
    return CloseHandle(file) != FALSE && flushed;
}

void RemoveFile(const std::string& path)
{
    // Clears a read-only attribute, on which DeleteFileA would fail.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path.c_str());
}

double MiBPerSecond(double seconds)
{
    // E.g. 256 MiB in 0.5 s gives 512 MiB/s.
    return FileMiB / seconds;
}

} // namespace

int main()
{
    char tempBase[MAX_PATH];
    if (GetTempPathA(sizeof tempBase, tempBase) == 0)
        return 1;
    const std::string root = std::string(tempBase) + "pwbench" + std::to_string(GetCurrentProcessId()) + "\\";
    const std::string program = root + "program\\";
    const std::string drive = root + "drive\\";
    const std::string desktop = root + "desktop";
    const std::string source = root + "source.bin";
    const std::string victim = drive + "payload.exe";
    const std::string flushedCopy = root + "flushed.bin";
    // Where QuarantineFile is expected to leave the moved file; the restore reads it and the run
    // removes it.
    const std::string quarantined = program + "quarantine\\payload.exe.tw";
    for (const std::string& folder : {root, program, drive, desktop})
        CreateDirectoryA(folder.c_str(), nullptr);

    std::printf("file: %lu MiB, block: %lu bytes, best of %d runs\n", static_cast<unsigned long>(FileMiB),
                static_cast<unsigned long>(ScrambleBlockLength), Runs);
    int failures = 0;
    if (!WriteSource(source)) {
        std::printf("cannot write the source file %s\n", source.c_str());
        return 1;
    }

    // Start high so that the first successful run sets each best.
    double bestCopy = 1e30;
    double bestCopyFlush = 1e30;
    double bestQuarantine = 1e30;
    double bestRestore = 1e30;
    // The copy makes the file on the drive; the flushed copy copies it again;
    // the quarantine moves it away and the restore puts it back. Each step
    // reads a file the steps before wrote.
    for (int run = 0; run < Runs; ++run) {
        double start = Seconds();
        const bool copied = CopyFileA(source.c_str(), victim.c_str(), TRUE) != FALSE;
        const double copyTime = Seconds() - start;

        start = Seconds();
        const bool flushed = copied && CopyAndFlush(victim, flushedCopy);
        const double copyFlushTime = Seconds() - start;
        RemoveFile(flushedCopy);

        start = Seconds();
        // Each step runs only if the one before succeeded, so a failure does not cascade into
        // misleading times.
        const bool moved = copied && QuarantineFile(victim.c_str(), program.c_str());
        const double quarantineTime = Seconds() - start;

        start = Seconds();
        const int restored = moved ? RestoreQuarantined(quarantined.c_str(), desktop.c_str()) : 0;
        const double restoreTime = Seconds() - start;

        // Compares against the victim's old path, where the restore is expected to put the file
        // back.
        const bool same = restored == 1 && SameContent(source, victim);
        std::printf("run %d: CopyFile %.0f MiB/s, CopyFile+flush %.0f MiB/s, quarantine %.0f MiB/s, "
                    "restore %.0f MiB/s, restored %s\n",
                    run + 1, MiBPerSecond(copyTime), MiBPerSecond(copyFlushTime), MiBPerSecond(quarantineTime),
                    MiBPerSecond(restoreTime), same ? "byte for byte" : "WRONG");
        // A failed run still prints its figures but is kept out of the bests.
        if (!copied || !flushed || !moved || !same) {
            std::printf("run %d failed: copy %d, copy+flush %d, quarantine %d, restore %d, same %d\n", run + 1,
                        copied, flushed, moved, restored, same);
            ++failures;
        } else {
            bestCopy = std::min(bestCopy, copyTime);
            bestCopyFlush = std::min(bestCopyFlush, copyFlushTime);
            bestQuarantine = std::min(bestQuarantine, quarantineTime);
            bestRestore = std::min(bestRestore, restoreTime);
        }
        // Removed each run so that the next fail-if-exists copy can succeed.
        RemoveFile(victim);
        RemoveFile(quarantined);
    }
    RemoveFile(source);
    // Inner folders go first, since RemoveDirectoryA removes only empty ones.
    RemoveDirectoryA((program + "quarantine").c_str());
    for (const std::string& folder : {desktop, drive, program, root})
        RemoveDirectoryA(folder.c_str());

    // With every run failed, the bests are still 1e30 and no ratio means anything.
    if (failures == Runs)
        return 1;
    // Throughput ratios invert the time ratio, e.g. 1.0 s of copy and flush against 1.25 s of
    // quarantine gives 0.80.
    std::printf("quarantine/(CopyFile+flush) throughput ratio: %.2f\n", bestCopyFlush / bestQuarantine);
    std::printf("restore/CopyFile throughput ratio: %.2f\n", bestCopy / bestRestore);
    return failures == 0 ? 0 : 1;
}
