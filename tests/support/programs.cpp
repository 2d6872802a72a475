/*
 * Runs a program in a child process with chosen arguments, working directory, environment and
 * standard input. Its standard output and error go into files of a temporary directory, which are
 * read back once the child ends. TempDir makes such directories and removes them, with everything
 * inside, when destroyed. read_file and TempDir::write move whole files in and out as raw bytes.
 */
#include "support/programs.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

std::string binary_path(const std::string& program)
{
    return std::string(QUILL_BINARY_DIR) + "/" + program;
}

ProgramResult run_program(const ProgramRun& run)
{
    // The capture directory is removed only when run_program returns, which is after both files
    // have been read back.
    TempDir capture;
    fs::path out_path = capture.path / "out";
    fs::path err_path = capture.path / "err";
    int in_pipe[2] = {-1, -1};
    if (run.stdin_pipe && pipe(in_pipe) != 0)
        throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    // In the child, exit code 126 reports a working directory that could not be entered and 127 an
    // exec that failed. Both use _exit, so the parent's buffered stdio is not flushed a second
    // time.
    if (pid == 0) {
        if (!run.directory.empty() && chdir(run.directory.c_str()) != 0)
            _exit(126);
        int in;
        if (run.stdin_pipe) {
            close(in_pipe[1]);
            in = in_pipe[0];
        } else {
            in = open(run.stdin_file.empty() ? "/dev/null" : run.stdin_file.c_str(), O_RDONLY);
        }
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // The test font cache is set before run.env is applied, so a test can name another cache
        // or unset the variable with an empty value.
        setenv("XDG_CACHE_HOME", test_font_cache, 1);
        for (const auto& [name, value] : run.env) {
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        std::string program = binary_path(run.program);
        std::vector<char*> argv;
        // argv[0] is the bare program name, not the build-tree path, whichever exec is used.
        argv.push_back(const_cast<char*>(run.program.c_str()));
        for (const std::string& a : run.args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (run.system_program)
            execvp(run.program.c_str(), argv.data());
        else
            execv(program.c_str(), argv.data());
        _exit(127);
    }
    // The parent writes all of stdin_text before it waits. A short or failed write stops the
    // feeding early, and closing the write end gives the child end of file.
    if (run.stdin_pipe) {
        close(in_pipe[0]);
        // A program that ends before reading everything must not end the
        // test with SIGPIPE.
        struct sigaction ignore = {}, old = {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &old);
        const std::string& text = run.stdin_text;
        size_t done = 0;
        while (done < text.size()) {
            ssize_t n = write(in_pipe[1], text.data() + done, text.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        close(in_pipe[1]);
        sigaction(SIGPIPE, &old, nullptr);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ProgramResult result;
    // A child killed by a signal reports 128 plus the signal number, as a shell does: SIGKILL (9)
    // gives 137.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = read_file(out_path);
    result.err = read_file(err_path);
    return result;
}

TempDir::TempDir()
{
    std::string pattern = (fs::temp_directory_path() / "quill-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    fs::remove_all(path, ec);
}

fs::path TempDir::write(const std::string& name, const std::string& contents) const
{
    fs::path file = path / name;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << contents;
    return file;
}

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
