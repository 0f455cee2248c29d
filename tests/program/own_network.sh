#!/bin/sh
# Runs the command in a network namespace of its own with its loopback up, so that the UDP port
# it listens on (12345) is its own and other tests may hold the same port meanwhile.
exec unshare -n sh -c 'ip link set lo up && exec "$@"' sh "$@"
