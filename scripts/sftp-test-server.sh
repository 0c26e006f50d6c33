#!/usr/bin/env bash
# A throw-away SFTP server (OpenSSH's own sshd, with a configuration and keys of its own) on a
# loopback port for the publishing tests. It lets in only the account that runs this script, and
# only with the throw-away user key.
#   sftp-test-server.sh start DIR   serves the whole file system, with DIR/root an empty folder for
#                                   the tests to write into; prints the environment the tests read
#                                   (BRENZOLA_TEST_SFTP_*)
#   sftp-test-server.sh stop DIR    stops it and removes DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
action=${1:?start or stop}
dir=${2:?server folder}
. "$here/test-server-lib.sh"

case "$action" in
start)
    rm -rf "$dir"
    mkdir -p "$dir/root"
    # The tests name paths on the server by DIR, so DIR has to be absolute.
    dir=$(cd "$dir" && pwd)
    user=$(id -un)
    port=$(/usr/bin/python3 -c '
import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])')
    ssh-keygen -q -t ed25519 -N '' -C "brenzola sftp host" -f "$dir/host_key"
    ssh-keygen -q -t ed25519 -N '' -C "brenzola sftp tester" -f "$dir/user_key"
    # Stands for the server after a reinstallation: same name, another key.
    ssh-keygen -q -t ed25519 -N '' -C "brenzola sftp other host" -f "$dir/other_host_key"
    cp "$dir/user_key.pub" "$dir/authorized_keys"
    read -r type key _ <"$dir/host_key.pub"
    echo "[127.0.0.1]:$port $type $key" >"$dir/known_hosts"
    read -r type key _ <"$dir/other_host_key.pub"
    echo "[127.0.0.1]:$port $type $key" >"$dir/other_known_hosts"
    fingerprint=$(ssh-keygen -lf "$dir/host_key.pub" | awk '{print $2}')
    # Nothing of the system's sshd_config is read: passwords, PAM and the system's host keys stay
    # out, and the folders under /tmp may be anyone's (StrictModes no). The key opens the
    # account of whoever runs the tests, root in CI, so it opens SFTP and nothing more.
    cat >"$dir/sshd_config" <<EOF
ListenAddress 127.0.0.1
Port $port
HostKey "$dir/host_key"
PidFile "$dir/sshd.pid"
AuthorizedKeysFile "$dir/authorized_keys"
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
PermitRootLogin prohibit-password
Subsystem sftp internal-sftp
ForceCommand internal-sftp
DisableForwarding yes
LogLevel VERBOSE
EOF
    # Run as root, sshd wants its privilege separation folder, which only the system's package
    # service makes, and only when that service starts.
    if [ "$(id -u)" -eq 0 ] && [ ! -d /run/sshd ]; then
        mkdir -m 0755 /run/sshd
    fi
    # sshd writes its pid file once it listens.
    start_in_background "$dir" "$dir/sshd.pid" SFTP \
        /usr/sbin/sshd -D -e -f "$dir/sshd_config"
    answers=0
    for _ in $(seq 1 100); do
        if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            answers=1
            break
        fi
        sleep 0.1
    done
    if [ "$answers" -eq 0 ]; then
        cat "$dir/stdout.log" >&2
        echo "the SFTP test server does not answer on port $port" >&2
        exit 1
    fi
    echo "export BRENZOLA_TEST_SFTP_URL=sftp://$user@127.0.0.1:$port"
    echo "export BRENZOLA_TEST_SFTP_KEY=$dir/user_key"
    echo "export BRENZOLA_TEST_SFTP_KNOWN_HOSTS=$dir/known_hosts"
    echo "export BRENZOLA_TEST_SFTP_OTHER_KNOWN_HOSTS=$dir/other_known_hosts"
    echo "export BRENZOLA_TEST_SFTP_ROOT=$dir/root"
    echo "export BRENZOLA_TEST_SFTP_FINGERPRINT=$fingerprint"
    ;;
stop)
    # Each connection has an sshd of its own, which outlives the listening one; a test that left
    # a connection open must not leave it behind.
    sessions=
    if [ -f "$dir/pid" ]; then
        pid=$(cat "$dir/pid")
        sessions=$(cat "/proc/$pid/task/$pid/children" 2>/dev/null || true)
    fi
    stop_server "$dir"
    if [ -n "$sessions" ]; then
        kill $sessions 2>/dev/null || true
    fi
    ;;
*)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
