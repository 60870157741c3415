/*
 * Runs test code without root. When the process is root, a forked child becomes the user nobody,
 * runs the body and sends its string back through a pipe; otherwise the body runs in place. Any
 * failure yields the runUnprivilegedUnavailable text.
 */
#include "support/DropPrivileges.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

const std::string runUnprivilegedUnavailable = "<cannot drop privileges>";

namespace {

bool becomeNobody() {
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) {
        return false;
    }
    // Drops groups and the group first, while still root; the final check confirms that the change
    // took effect.
    return setgroups(0, nullptr) == 0 && setgid(nobody->pw_gid) == 0 &&
           setuid(nobody->pw_uid) == 0 && geteuid() != 0;
}

} // namespace

std::string runUnprivileged(const std::function<std::string()>& body) {
    if (geteuid() != 0) {
        return body();
    }
    int channel[2];
    if (pipe(channel) != 0) {
        return runUnprivilegedUnavailable;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const std::string result = becomeNobody() ? body() : runUnprivilegedUnavailable;
        const ssize_t written = write(channel[1], result.data(), result.size());
        _exit(written == static_cast<ssize_t>(result.size()) ? 0 : 1);
    }
    close(channel[1]);
    std::string result;
    char buffer[256];
    ssize_t count;
    // Reads to end of file before waiting, so a result larger than the pipe's buffer cannot leave
    // the child blocked.
    while ((count = read(channel[0], buffer, sizeof buffer)) > 0) {
        result.append(buffer, static_cast<std::size_t>(count));
    }
    close(channel[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return runUnprivilegedUnavailable;
    }
    return result;
}
