#!/bin/sh
# Runs a command with a /dev/shm of its own, where the machine gives it a mount namespace, and as
# it is otherwise.
#
# Why: a JACK 2 client makes its sockets in /dev/shm under the client's name alone, not the
# server's, so two programs that open clients of the same name on two different servers at once
# take each other's sockets, and one of them fails to open. The standalone app's clients have fixed
# names ("Palvero", and the framework's "JuceJackDummy" for looking at a server), so the app under
# test, one in another test run on the machine and any other program built on the framework would
# meet there. In a /dev/shm of its own, the test's server and every client of the test see only
# each other.
#   own-shm.sh COMMAND [ARGUMENT...]
if unshare --mount sh -c 'mount -t tmpfs -o mode=1777 palvero-jack-shm /dev/shm' 2>/dev/null; then
    exec unshare --mount sh -c 'mount -t tmpfs -o mode=1777 palvero-jack-shm /dev/shm && exec "$@"' sh "$@"
fi
echo "own-shm.sh: no mount namespace here; the test shares /dev/shm with the rest of the machine" >&2
exec "$@"
