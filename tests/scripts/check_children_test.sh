#!/usr/bin/env bash
# Runs the children check on small trees: one whose programs all start
# through the helper (a t6::ChildProcess, t6::StartDetached,
# t6::StartWaitable; names of starts in comments and literals only; other
# things of the same name; the allowed places), and one with a start
# planted for every way the check must refuse, each to be named as
# "file:line: text".
set -uo pipefail
check="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "check_children_test: $*" >&2; exit 1; }
put() { mkdir -p "$(dirname "$work/$1")"; printf '%s\n' "${@:2}" > "$work/$1"; }

put platform/common/child_process.h \
  '#include <QProcess>' \
  'class ChildProcess : private QProcess {' \
  '    using QProcess::NormalExit;' \
  '};'
put platform/common/child_process.cpp \
  'ChildProcess::ChildProcess(QObject* parent) : QProcess(parent) { }' \
  'void Start() { if (::fork() == 0) { KeepNoDescriptorsAcrossExec(); ::execve(file, argv, environ); } }' \
  'pid_t Waitable() { pid_t p; posix_spawn(&p, file, &actions, &attributes, argv, environ); return p; }'
put app/viewer.cpp \
  '#include <QProcessEnvironment>' \
  '#include "platform/common/child_process.h"' \
  '// QProcess::startDetached and system() would keep our files open.' \
  '/* popen("ls", "r") neither,' \
  '   nor QProcess p; */' \
  '// Nor a comment continued on the next line: \' \
  'fork();' \
  'bool Open(const QString& pdf) { return t6::StartDetached("xdg-open", {pdf}); }' \
  'const char* kWhy = "no \"fork()\" here, nor QProcess"; const char kQuote = '"'"'"'"'"';' \
  'const char* kScript = R"x(fork();' \
  '    system("gbak") )" wordexp' \
  ')x";' \
  'constexpr long kMany = 1'"'"'000'"'"'000;' \
  'void Tool() {' \
  '    t6::ChildProcess tool;' \
  '    tool.setChildProcessModifier([] { ::umask(077); });' \
  '    tool.setProcessEnvironment(QProcessEnvironment::systemEnvironment());' \
  '    tool.start("gbak", {});' \
  '    if (tool.exitStatus() != t6::ChildProcess::NormalExit || systemError() || forked) return;' \
  '    const pid_t pid = t6::StartWaitable("isql-fb", {}, {}, -1, -1, -1);' \
  '}' \
  'QLocale Here() { QRandomGenerator::system()->bounded(2); return QLocale :: system(); }'
# The places that name a start on purpose.
put tests/support/other_user.cpp \
  'QString Reach() {' \
  '    const pid_t pid = ::fork();' \
  '    if (pid == 0) _exit(::access("/x", F_OK));' \
  '}'
put tests/platform/shell/shell_test.cpp \
  'using PlainProcess = QProcess;' \
  'template <typename T> using Detached = decltype(&T::startDetached);' \
  'template <typename T> using Command = decltype(&T::startCommand);'
out="$(bash "$check" "$work")" || fail "a tree that starts every program through the helper failed: $out"

# The same tree with a start planted for every other way, one a file: its
# path, the line that names it, its lines.
expected=()
plant() {
  put "$1" "${@:3}"
  local lines=("${@:3}")
  expected+=("$1:$2: ${lines[$2 - 1]}")
}
plant tests/planted/object.cpp 2 'void A() {' '    QProcess p;' '    p.start("gbak", {});' '}'
plant tests/planted/detached.cpp 1 'void B() { QProcess::startDetached("okular", {"a.pdf"}); }'
plant tests/planted/shell.cpp 2 'void C() {' '    std::system("gbak -b db x");' '}'
plant tests/planted/pipe.cpp 1 'void D() { FILE* f = popen("ls", "r"); pclose(f); }'
plant tests/planted/other_user.cpp 1 'void RunAsOtherUser(QProcess& process)' '{' '}'
plant tests/planted/shared.cpp 1 'auto H() { return std::make_shared<QProcess>(); }'
plant tests/planted/member.cpp 2 'void I(t6::ChildProcess& c) {' '    c.startDetached();' '}'
plant tests/planted/cast.cpp 1 'void J(t6::ChildProcess& c) { static_cast<QProcess &>(c).setChildProcessModifier({}); }'
plant tests/planted/alias.cpp 1 'using Proc = QProcess;' 'void K() { Proc p; p.start("gbak", {}); }'
plant tests/planted/temporary.cpp 1 'void L() { auto p = QProcess(); }'
plant tests/planted/subclass.cpp 1 'class Viewer : public QProcess { };'
plant tests/planted/split.cpp 2 'void M() {' '    QProcess' '        viewer;' '}'
plant tests/planted/split_call.cpp 2 'void N() { std::' '    system("gbak"); }'
plant tests/planted/include.cpp 1 '#include <QProcess>'
plant tests/planted/desktop.cpp 1 'void O(const QUrl& u) { QDesktopServices::openUrl(u); }'
plant tests/planted/glib_spawn.cpp 1 'void P(char** argv) { g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr); }'
plant tests/planted/glib_line.cpp 1 'void Q() { g_spawn_command_line_async("okular a.pdf", nullptr); }'
plant tests/planted/glib_subprocess.cpp 1 'void R() { GSubprocess* s = nullptr; }'
plant tests/planted/glib_launcher.cpp 1 'void S() { g_subprocess_launcher_spawnv(launcher, argv, nullptr); }'
plant tests/planted/glib_launch.cpp 1 'void T(GAppInfo* app) { g_app_info_launch(app, nullptr, nullptr, nullptr); }'
plant tests/planted/glib_uri.cpp 1 'void U() { g_app_info_launch_default_for_uri("file:///a.pdf", nullptr, nullptr); }'
plant tests/planted/raw_call.cpp 1 'void V(char** argv) { syscall(SYS_execve, argv[0], argv, environ); }'
plant tests/planted/raw_clone.cpp 1 'void W() { syscall(__NR_clone3, &args, sizeof args); }'
plant tests/planted/words.cpp 1 'void X() { wordexp_t w; }'
plant tests/planted/vfork.cpp 1 'void Y() { if (vfork() == 0) _exit(0); }'
plant tests/planted/spawnp.cpp 1 'void Z(char** argv) { pid_t p; posix_spawnp(&p, argv[0], nullptr, nullptr, argv, environ); }'
plant tests/planted/macro.cpp 1 '#define RUN system'
# A literal that names the closing is no closing; neither is the call.
plant tests/planted/closing_text.cpp 2 \
  'const char* kClosing = "KeepNoDescriptorsAcrossExec();";' \
  'void AA(char** argv) { if (fork() == 0) _exit(1); }'
plant tests/planted/closing_call.cpp 3 \
  'void AB(char** argv) {' \
  '    KeepNoDescriptorsAcrossExec();' \
  '    execvp(argv[0], argv);' \
  '}'
plant tests/planted/closing_spawn.cpp 2 \
  'void AC(char** argv) {' \
  '    posix_spawn_file_actions_addclosefrom_np(&actions, 3);' \
  '}'
# After a literal or a comment that ends on the line, the code counts.
plant tests/planted/after_raw.cpp 1 'auto s = R"(x)"; auto f = popen("ls", "r");'
plant tests/planted/after_comment.cpp 1 '/* old */ execv(path, argv);'
plant tests/planted/after_digits.cpp 1 'long n = 1'"'"'000; QProcess p;'
plant tests/planted/after_quote.cpp 1 'void AD(char c) { if (c == '"'"'"'"'"') system("x"); }'
# An allowance holds for its file and name only; the helper for its folder.
plant tests/support/other_user.cpp 3 'void AE(char** argv) {' '    if (::fork() == 0)' '        execv(argv[0], argv);' '}'
plant tests/support/other_user_probe.cpp 1 'void AF() { if (fork() == 0) _exit(0); }'
plant app/child_process.cpp 1 'void AG() { if (fork() == 0) _exit(0); }'
plant tests/platform/shell/shell_helper.cpp 1 'using PlainProcess = QProcess;'

out="$(bash "$check" "$work")"
rc=$?
[ "$rc" -eq 1 ] || fail "planted starts: exit code $rc, expected 1; output: $out"
for e in "${expected[@]}"; do
  grep -qxF "$e" <<<"$out" || fail "not reported: $e; output: $out"
done
found="$(grep -c '^[a-z].*:[0-9]*: ' <<<"$out")"
[ "$found" -eq "${#expected[@]}" ] || fail "$found reported, ${#expected[@]} planted: $out"
echo "check_children_test: the check passes the clean tree and names every planted start"
