/*
 * Checks output names by two independent routes that share no state. For clashes, each path is
 * reduced to a TIdentity, by device and inode where something exists and by resolved path where
 * nothing does, and the identities are compared pair by pair. For writability, a TAtomicFile is
 * constructed on the output and its constructor does the refusing.
 */
#include "cli/OutputTargets.h"

#include "cli/CliOptions.h"
#include "common/AtomicFile.h"

#include <sys/stat.h>

#include <optional>
#include <system_error>

namespace mixalys::cli {

namespace {

struct TIdentity {
    bool Exists = false;
    bool CharacterDevice = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    std::filesystem::path Path;  // where it does not exist yet

    // An existing file never equals a missing one. IdentityOf fills Device and Inode only for the
    // former and Path only for the latter, so each is compared only where it was set.
    bool Same(const TIdentity& o) const {
        if (Exists != o.Exists) return false;
        return Exists ? Device == o.Device && Inode == o.Inode : Path == o.Path;
    }
};

TIdentity IdentityOf(const std::filesystem::path& path) {
    TIdentity id;
    // The kernel follows every link, also those under /proc/<pid>/fd;
    // a path is compared only where nothing exists yet.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        id.Exists = true;
        id.CharacterDevice = S_ISCHR(st.st_mode);
        id.Device = st.st_dev;
        id.Inode = st.st_ino;
        return id;
    }
    const std::filesystem::path target = FollowLinks(path);
    std::error_code ec;
    // Resolves the part that exists and normalises the rest: with no folder "new", new/../a.png
    // and a.png still give one path.
    id.Path = std::filesystem::weakly_canonical(std::filesystem::absolute(target, ec), ec);
    if (ec) id.Path = std::filesystem::absolute(target, ec).lexically_normal();
    return id;
}

std::string Quoted(const std::filesystem::path& p) { return "\"" + p.string() + "\""; }

}  // namespace

void CheckOutputTargets(const std::vector<TNamedFile>& inputs, const std::vector<TNamedFile>& outputs) {
    std::vector<TIdentity> inputIds, outputIds;
    for (const auto& in : inputs) inputIds.push_back(IdentityOf(in.Path));
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const TIdentity id = IdentityOf(outputs[i].Path);
        // An output that does not exist yet cannot overwrite an input, so it is not compared.
        for (std::size_t k = 0; k < inputs.size(); ++k)
            if (id.Exists && id.Same(inputIds[k]))
                throw EUsageError(outputs[i].Role + " " + Quoted(outputs[i].Path) + " is " + inputs[k].Role + " " +
                                  Quoted(inputs[k].Path) + ", which would be overwritten");
        // outputIds holds just the i earlier outputs here, since id is appended after this loop
        // and so is never compared with itself.
        for (std::size_t k = 0; k < i; ++k)
            if (!id.CharacterDevice && id.Same(outputIds[k]))
                throw EUsageError(outputs[k].Role + " and " + outputs[i].Role + " name the same file " +
                                  Quoted(outputs[i].Path));
        outputIds.push_back(id);
    }
}

std::optional<std::pair<std::size_t, std::size_t>> FirstSameFile(const std::vector<std::filesystem::path>& files) {
    std::vector<TIdentity> ids;
    for (std::size_t i = 0; i < files.size(); ++i) {
        ids.push_back(IdentityOf(files[i]));
        // For a, b, b, a this stops at i = 2 with {2, 1}, before {3, 0} is reached. Character
        // devices get no exception here.
        for (std::size_t k = 0; k < i; ++k)
            if (ids[i].Same(ids[k])) return std::pair{i, k};
    }
    return std::nullopt;
}

void CheckOutputsCanBeWritten(const std::vector<TNamedFile>& outputs) {
    for (const TNamedFile& output : outputs) {
        // Only where TAtomicFile would make a file beside the output: a
        // regular file reached only through a descriptor (/dev/fd/N) is
        // written in place, and opening it would empty it now.
        struct stat st {};
        // A missing output and a folder both pass to the probe, whose constructor throws for the
        // folder.
        if (::stat(output.Path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
            struct stat reached {};
            const bool besideIt = S_ISREG(st.st_mode) && ::stat(FollowLinks(output.Path).c_str(), &reached) == 0 &&
                                  reached.st_dev == st.st_dev && reached.st_ino == st.st_ino;
            if (!besideIt) continue;
        }
        TAtomicFile probe(output.Path);  // never committed: removed again
    }
}

}  // namespace mixalys::cli
