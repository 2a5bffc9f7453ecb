#!/bin/sh
# A private MariaDB server for the central database tests, on loopback in a
# folder of its own.
#   mariadb-server.sh start <folder>   creates the data folder, starts the
#       server on a free loopback port and writes <folder>/server.env with
#       QX_MYSQL_HOST, QX_MYSQL_PORT, QX_MYSQL_SOCKET, QX_MYSQL_USER,
#       QX_MYSQL_PASSWORD and QX_MYSQL_DB
#   mariadb-server.sh stop <folder>    stops it and removes the folder
set -eu
cmd=$1
dir=$2

case "$cmd" in
start)
  "$0" stop "$dir" || true
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  data=$dir/data
  sock=$dir/mysqld.sock
  user=$(id -un)
  install_db=$(command -v mariadb-install-db || command -v mysql_install_db)
  server=$(command -v mariadbd || command -v mysqld || echo /usr/sbin/mariadbd)
  client=$(command -v mariadb || command -v mysql)
  "$install_db" --no-defaults --datadir="$data" --user="$user" --auth-root-authentication-method=socket \
    --skip-test-db >"$dir/install.log" 2>&1
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  "$server" --no-defaults --datadir="$data" --socket="$sock" --port="$port" --bind-address=127.0.0.1 \
    --pid-file="$dir/mysqld.pid" --user="$user" --skip-name-resolve --log-error="$dir/error.log" \
    --innodb-buffer-pool-size=16M >/dev/null 2>&1 &
  i=0
  until "$client" --no-defaults --socket="$sock" -u root -e "SELECT 1" >/dev/null 2>&1; do
    i=$((i + 1))
    if [ $i -gt 300 ]; then
      echo "MariaDB did not start:" >&2
      cat "$dir/error.log" >&2
      exit 1
    fi
    sleep 0.1
  done
  password=$(python3 -c 'import secrets; print(secrets.token_hex(12))')
  "$client" --no-defaults --socket="$sock" -u root <<SQL
CREATE DATABASE qx_test CHARACTER SET cp1250;
CREATE USER 'qx'@'127.0.0.1' IDENTIFIED BY '$password';
CREATE USER 'qx'@'localhost' IDENTIFIED BY '$password';
GRANT ALL ON qx_test.* TO 'qx'@'127.0.0.1';
GRANT ALL ON qx_test.* TO 'qx'@'localhost';
SQL
  cat >"$dir/server.env" <<ENV
QX_MYSQL_HOST=127.0.0.1
QX_MYSQL_PORT=$port
QX_MYSQL_SOCKET=$sock
QX_MYSQL_USER=qx
QX_MYSQL_PASSWORD=$password
QX_MYSQL_DB=qx_test
ENV
  ;;
stop)
  if [ -f "$dir/mysqld.pid" ]; then
    pid=$(cat "$dir/mysqld.pid")
    kill "$pid" 2>/dev/null || true
    i=0
    while kill -0 "$pid" 2>/dev/null && [ $i -lt 300 ]; do
      i=$((i + 1))
      sleep 0.1
    done
  fi
  rm -rf "$dir"
  ;;
*)
  echo "usage: $0 start|stop <folder>" >&2
  exit 2
  ;;
esac
