#!/usr/bin/env bash
# Runs the children check on small trees: one whose programs all start
# through the helper (a t6::ChildProcess with a child modifier of its own,
# t6::StartDetached, a raw exec after the closing, a spawn that closes, a
# fork without an exec, starts named in comments only), and one with a start
# planted for every other way; each must be named as "file:line: text".
set -uo pipefail
check="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "check_children_test: $*" >&2; exit 1; }
put() { mkdir -p "$(dirname "$work/$1")"; printf '%s\n' "${@:2}" > "$work/$1"; }

put platform/common/child_process.cpp \
  'ChildProcess::ChildProcess(QObject* parent) : QProcess(parent)' \
  '{ QProcess::setChildProcessModifier([] { KeepNoDescriptorsAcrossExec(); }); }' \
  'void Start() { KeepNoDescriptorsAcrossExec(); ::execve(file, argv, environ); }'
put app/viewer.cpp \
  '#include <QProcess>' \
  '// QProcess::startDetached and system() would keep our files open.' \
  '/* popen("ls", "r") neither,' \
  '   nor QProcess p; */' \
  'bool Open(const QString& pdf) { return t6::StartDetached("xdg-open", {pdf}); }' \
  'void Tool() {' \
  '    t6::ChildProcess tool;' \
  '    tool.setChildProcessModifier([] { ::umask(077); });' \
  '    tool.start("gbak", {});' \
  '    if (tool.exitStatus() != QProcess::NormalExit) return;' \
  '}'
put tests/support/raw_child.cpp \
  'pid_t Run(char** argv) {' \
  '    const pid_t pid = fork();' \
  '    if (pid == 0) {' \
  '        KeepNoDescriptorsAcrossExec();' \
  '        if (setuid(65534) != 0) _exit(3);' \
  '        execvp(argv[0], argv);' \
  '        _exit(127);' \
  '    }' \
  '    return pid;' \
  '}' \
  'pid_t Spawn(char** argv) {' \
  '    posix_spawn_file_actions_t actions;' \
  '    posix_spawn_file_actions_addclosefrom_np(&actions, 3);' \
  '    pid_t pid; posix_spawnp(&pid, argv[0], &actions, nullptr, argv, environ);' \
  '    return pid;' \
  '}' \
  'void Probe() { if (fork() == 0) { access("/x", F_OK); _exit(0); } }'
out="$(bash "$check" "$work")" || fail "a tree that starts every program through the helper failed: $out"

# The same tree with a start planted for every other way.
put tests/planted/object.cpp 'void A() {' '    QProcess p;' '    p.start("gbak", {});' '}'
put tests/planted/detached.cpp 'void B() { QProcess::startDetached("okular", {"a.pdf"}); }'
put tests/planted/shell.cpp 'void C() {' '    std::system("gbak -b db x");' '}'
put tests/planted/pipe.cpp 'void D() { FILE* f = popen("ls", "r"); pclose(f); }'
put tests/planted/exec.cpp \
  'void E(char** argv) {' \
  '    if (fork() == 0) {' \
  '        execv(argv[0], argv);' \
  '    }' \
  '}'
put tests/planted/spawn.cpp 'void F(char** argv) { pid_t p; posix_spawn(&p, argv[0], nullptr, nullptr, argv, environ); }'
put tests/planted/other_user.cpp \
  'void RunAsOtherUser(QProcess& process)' \
  '{' \
  '    process.setChildProcessModifier([] { ::setuid(65534); });' \
  '}'
put tests/planted/mentions.cpp \
  '// Children call KeepNoDescriptorsAcrossExec before their exec.' \
  'void Closing() {' \
  '    KeepNoDescriptorsAcrossExec();' \
  '}' \
  'void G(char** argv) {' \
  '    if (fork() == 0)' \
  '        execvp(argv[0], argv);' \
  '}'
put tests/planted/shared.cpp 'auto H() { return std::make_shared<QProcess>(); }'
put tests/planted/member.cpp 'void I(t6::ChildProcess& c) {' '    c.startDetached();' '}'
put tests/planted/cast.cpp 'void J(t6::ChildProcess& c) { static_cast<QProcess &>(c).setChildProcessModifier({}); }'
out="$(bash "$check" "$work")"
rc=$?
[ "$rc" -eq 1 ] || fail "planted starts: exit code $rc, expected 1; output: $out"
expected=(
  'tests/planted/object.cpp:2:     QProcess p;'
  'tests/planted/detached.cpp:1: void B() { QProcess::startDetached("okular", {"a.pdf"}); }'
  'tests/planted/shell.cpp:2:     std::system("gbak -b db x");'
  'tests/planted/pipe.cpp:1: void D() { FILE* f = popen("ls", "r"); pclose(f); }'
  'tests/planted/exec.cpp:3:         execv(argv[0], argv);'
  'tests/planted/spawn.cpp:1: void F(char** argv) { pid_t p; posix_spawn(&p, argv[0], nullptr, nullptr, argv, environ); }'
  'tests/planted/other_user.cpp:1: void RunAsOtherUser(QProcess& process)'
  'tests/planted/mentions.cpp:7:         execvp(argv[0], argv);'
  'tests/planted/shared.cpp:1: auto H() { return std::make_shared<QProcess>(); }'
  'tests/planted/member.cpp:2:     c.startDetached();'
  'tests/planted/cast.cpp:1: void J(t6::ChildProcess& c) { static_cast<QProcess &>(c).setChildProcessModifier({}); }'
)
for e in "${expected[@]}"; do
  grep -qxF "$e" <<<"$out" || fail "not reported: $e; output: $out"
done
found="$(grep -c '^[a-z].*:[0-9]*: ' <<<"$out")"
[ "$found" -eq "${#expected[@]}" ] || fail "$found reported, ${#expected[@]} planted: $out"
echo "check_children_test: the check passes the clean tree and names every planted start"
