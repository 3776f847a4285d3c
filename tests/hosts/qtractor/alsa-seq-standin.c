/* An ALSA sequencer for machines that have none, preloaded into Qtractor (LD_PRELOAD).
 *
 * Qtractor will not start its engine unless it can open the ALSA sequencer, and these test
 * machines have no /dev/snd/seq. Opening that path here gives a socket instead, and the
 * sequencer's requests on it are answered as a sequencer with no other client would: one
 * client (this process), whatever ports and queues it asks for, and no peers to connect to.
 * Events written to it are taken and dropped; none ever arrive, so a reader polls and waits
 * as it would on a quiet sequencer. The audio Qtractor makes goes through JACK and is untouched.
 *
 * Written from the request numbers and records of the kernel's <sound/asequencer.h>.
 * Every request this does not know is reported on standard error once, and refused. */
#define _GNU_SOURCE
#include <sound/asequencer.h>

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

static const char seqDevicePath[] = "/dev/snd/seq";

/* A user client's number as the kernel hands them out: the first above the kernel's own. */
enum { ownClientId = 128, maxOpenSequencers = 8 };

struct sequencer {
    int fdPlusOne;  /* what the program holds, plus one: 0 when the slot is free */
    int peer;   /* the socket's other end, kept open so the program's end never reads end-of-file */
    char clientName[64];
    int nextPort;
    int nextQueue;
    unsigned int tempoMicrosecondsPerBeat;
    int ticksPerQuarter;
};

/* Every write and close of the program asks whether its descriptor is a sequencer, so that is
 * answered without a lock; slots are taken and freed under the lock. */
static struct sequencer sequencers[maxOpenSequencers];
static pthread_mutex_t sequencersLock = PTHREAD_MUTEX_INITIALIZER;

static struct sequencer* findSequencer (int fd)
{
    if (fd < 0)
        return NULL;

    for (int i = 0; i < maxOpenSequencers; ++i)
        if (__atomic_load_n (&sequencers[i].fdPlusOne, __ATOMIC_ACQUIRE) == fd + 1)
            return &sequencers[i];
    return NULL;
}

static int openSequencer (int flags)
{
    int ends[2];
    const int type = SOCK_STREAM | ((flags & O_NONBLOCK) ? SOCK_NONBLOCK : 0) | ((flags & O_CLOEXEC) ? SOCK_CLOEXEC : 0);
    if (socketpair (AF_UNIX, type, 0, ends) != 0)
        return -1;

    pthread_mutex_lock (&sequencersLock);
    for (int i = 0; i < maxOpenSequencers; ++i)
    {
        if (sequencers[i].fdPlusOne == 0)
        {
            memset (&sequencers[i], 0, sizeof sequencers[i]);
            sequencers[i].peer = ends[1];
            sequencers[i].tempoMicrosecondsPerBeat = 500000;
            sequencers[i].ticksPerQuarter = 96;
            __atomic_store_n (&sequencers[i].fdPlusOne, ends[0] + 1, __ATOMIC_RELEASE);
            pthread_mutex_unlock (&sequencersLock);
            return ends[0];
        }
    }
    pthread_mutex_unlock (&sequencersLock);
    close (ends[0]);
    close (ends[1]);
    errno = EMFILE;
    return -1;
}

static int isSequencerPath (const char* path)
{
    return path != NULL && strcmp (path, seqDevicePath) == 0;
}

/* The C library's own function of that name, looked up once. */
#define NEXT(name) \
    ({ static __typeof__ (&name) next_##name; \
       if (next_##name == NULL) next_##name = (__typeof__ (&name)) dlsym (RTLD_NEXT, #name); \
       next_##name; })

int open (const char* path, int flags, ...)
{
    if (isSequencerPath (path))
        return openSequencer (flags);

    va_list args;
    va_start (args, flags);
    const mode_t mode = ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) ? (mode_t) va_arg (args, int) : 0;
    va_end (args);
    return NEXT (open) (path, flags, mode);
}

int open64 (const char* path, int flags, ...)
{
    if (isSequencerPath (path))
        return openSequencer (flags);

    va_list args;
    va_start (args, flags);
    const mode_t mode = ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) ? (mode_t) va_arg (args, int) : 0;
    va_end (args);
    return NEXT (open64) (path, flags, mode);
}

int openat (int dirfd, const char* path, int flags, ...)
{
    if (isSequencerPath (path))
        return openSequencer (flags);

    va_list args;
    va_start (args, flags);
    const mode_t mode = ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) ? (mode_t) va_arg (args, int) : 0;
    va_end (args);
    return NEXT (openat) (dirfd, path, flags, mode);
}

/* What the C library's fortified open calls when the flags are not known when compiling, as in
 * alsa-lib's own opening of the device. */
int __open_2 (const char* path, int flags)
{
    if (isSequencerPath (path))
        return openSequencer (flags);
    return NEXT (__open_2) (path, flags);
}

int close (int fd)
{
    struct sequencer* s = findSequencer (fd);
    if (s != NULL)
    {
        const int peer = s->peer;
        pthread_mutex_lock (&sequencersLock);
        __atomic_store_n (&s->fdPlusOne, 0, __ATOMIC_RELEASE);
        pthread_mutex_unlock (&sequencersLock);
        NEXT (close) (peer);
    }
    return NEXT (close) (fd);
}

/* Events the program sends are taken whole and dropped: there is nobody to deliver them to. */
ssize_t write (int fd, const void* data, size_t size)
{
    if (findSequencer (fd) != NULL)
        return (ssize_t) size;
    return NEXT (write) (fd, data, size);
}

static void reportUnknown (unsigned long request)
{
    static unsigned long reported[32];
    static int reportedCount;
    for (int i = 0; i < reportedCount; ++i)
        if (reported[i] == request)
            return;
    if (reportedCount < 32)
        reported[reportedCount++] = request;
    fprintf (stderr, "alsa-seq-standin: request 0x%lx refused\n", request);
}

static int answer (struct sequencer* s, unsigned long request, void* arg)
{
    switch (request)
    {
        case SNDRV_SEQ_IOCTL_PVERSION:
            *(int*) arg = SNDRV_SEQ_VERSION;
            return 0;

        case SNDRV_SEQ_IOCTL_CLIENT_ID:
            *(int*) arg = ownClientId;
            return 0;

        case SNDRV_SEQ_IOCTL_USER_PVERSION:
        case SNDRV_SEQ_IOCTL_RUNNING_MODE:
            return 0;

        case SNDRV_SEQ_IOCTL_SYSTEM_INFO:
        {
            struct snd_seq_system_info* info = arg;
            memset (info, 0, sizeof *info);
            info->queues = 32;
            info->clients = 192;
            info->ports = 254;
            info->channels = 256;
            info->cur_clients = 1;
            info->cur_queues = s->nextQueue;
            return 0;
        }

        case SNDRV_SEQ_IOCTL_GET_CLIENT_INFO:
        {
            struct snd_seq_client_info* info = arg;
            if (info->client != ownClientId)
                return -ENOENT;
            memset (info, 0, sizeof *info);
            info->client = ownClientId;
            info->type = USER_CLIENT;
            memcpy (info->name, s->clientName, sizeof info->name);
            info->num_ports = s->nextPort;
            info->card = -1;
            info->pid = getpid();
            return 0;
        }

        case SNDRV_SEQ_IOCTL_SET_CLIENT_INFO:
        {
            const struct snd_seq_client_info* info = arg;
            memcpy (s->clientName, info->name, sizeof s->clientName);
            s->clientName[sizeof s->clientName - 1] = '\0';
            return 0;
        }

        case SNDRV_SEQ_IOCTL_CREATE_PORT:
        {
            struct snd_seq_port_info* info = arg;
            info->addr.client = ownClientId;
            if (! (info->flags & SNDRV_SEQ_PORT_FLG_GIVEN_PORT))
                info->addr.port = (unsigned char) s->nextPort;
            ++s->nextPort;
            return 0;
        }

        case SNDRV_SEQ_IOCTL_GET_PORT_INFO:
        {
            struct snd_seq_port_info* info = arg;
            return info->addr.client == ownClientId && info->addr.port < s->nextPort ? 0 : -ENOENT;
        }

        case SNDRV_SEQ_IOCTL_CREATE_QUEUE:
        case SNDRV_SEQ_IOCTL_GET_QUEUE_INFO:
        case SNDRV_SEQ_IOCTL_SET_QUEUE_INFO:
        {
            struct snd_seq_queue_info* info = arg;
            if (request == SNDRV_SEQ_IOCTL_CREATE_QUEUE)
                info->queue = s->nextQueue++;
            info->owner = ownClientId;
            return 0;
        }

        case SNDRV_SEQ_IOCTL_GET_QUEUE_STATUS:
        {
            struct snd_seq_queue_status* status = arg;
            const int queue = status->queue;
            memset (status, 0, sizeof *status);
            status->queue = queue;
            return 0;
        }

        case SNDRV_SEQ_IOCTL_GET_QUEUE_TEMPO:
        {
            struct snd_seq_queue_tempo* tempo = arg;
            const int queue = tempo->queue;
            memset (tempo, 0, sizeof *tempo);
            tempo->queue = queue;
            tempo->tempo = s->tempoMicrosecondsPerBeat;
            tempo->ppq = s->ticksPerQuarter;
            tempo->skew_value = 0x10000;
            tempo->skew_base = 0x10000;
            return 0;
        }

        case SNDRV_SEQ_IOCTL_SET_QUEUE_TEMPO:
        {
            const struct snd_seq_queue_tempo* tempo = arg;
            s->tempoMicrosecondsPerBeat = tempo->tempo;
            s->ticksPerQuarter = tempo->ppq;
            return 0;
        }

        case SNDRV_SEQ_IOCTL_GET_QUEUE_TIMER:
        {
            struct snd_seq_queue_timer* timer = arg;
            const int queue = timer->queue;
            memset (timer, 0, sizeof *timer);
            timer->queue = queue;
            timer->type = SNDRV_SEQ_TIMER_ALSA;
            return 0;
        }

        case SNDRV_SEQ_IOCTL_GET_CLIENT_POOL:
        {
            struct snd_seq_client_pool* pool = arg;
            memset (pool, 0, sizeof *pool);
            pool->client = ownClientId;
            pool->output_pool = pool->output_free = 500;
            pool->input_pool = pool->input_free = 1000;
            pool->output_room = 250;
            return 0;
        }

        case SNDRV_SEQ_IOCTL_GET_QUEUE_CLIENT:
        {
            struct snd_seq_queue_client* client = arg;
            client->client = ownClientId;
            client->used = 1;
            return 0;
        }

        /* Nothing else to keep: the sequencer has no peers, no timer and no events. */
        case SNDRV_SEQ_IOCTL_DELETE_PORT:
        case SNDRV_SEQ_IOCTL_SET_PORT_INFO:
        case SNDRV_SEQ_IOCTL_SUBSCRIBE_PORT:
        case SNDRV_SEQ_IOCTL_UNSUBSCRIBE_PORT:
        case SNDRV_SEQ_IOCTL_DELETE_QUEUE:
        case SNDRV_SEQ_IOCTL_SET_QUEUE_TIMER:
        case SNDRV_SEQ_IOCTL_SET_QUEUE_CLIENT:
        case SNDRV_SEQ_IOCTL_SET_CLIENT_POOL:
        case SNDRV_SEQ_IOCTL_REMOVE_EVENTS:
            return 0;

        /* No other client, port, queue name or subscription exists. */
        case SNDRV_SEQ_IOCTL_QUERY_NEXT_CLIENT:
        case SNDRV_SEQ_IOCTL_QUERY_NEXT_PORT:
        case SNDRV_SEQ_IOCTL_QUERY_SUBS:
        case SNDRV_SEQ_IOCTL_GET_SUBSCRIPTION:
        case SNDRV_SEQ_IOCTL_GET_NAMED_QUEUE:
            return -ENOENT;

        default:
            reportUnknown (request);
            return -ENOTTY;
    }
}

int ioctl (int fd, unsigned long request, ...)
{
    va_list args;
    va_start (args, request);
    void* arg = va_arg (args, void*);
    va_end (args);

    struct sequencer* s = findSequencer (fd);
    if (s == NULL)
        return NEXT (ioctl) (fd, request, arg);

    const int result = answer (s, request, arg);
    if (result < 0)
    {
        errno = -result;
        return -1;
    }
    return 0;
}
