/* A qemu TCG plugin that counts the guest instructions a program executes
 * and prints "insns N" on standard error when it exits. Each translated
 * block adds its instruction count to one counter every time it runs, with
 * an inline add that costs no helper call.
 *
 * Debian 12's qemu-user (7.2) loads plugins but ships no qemu-plugin.h, so
 * the few declarations used are written out below, as QEMU 7.2 defines them
 * (plugin API version 1). */
#include <inttypes.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#define PLUGIN_EXPORT __attribute__((visibility("default")))

typedef uint64_t qemu_plugin_id_t;

typedef struct qemu_info_t {
    const char *target_name;
    struct {
        int min;
        int cur;
    } version;
    bool system_emulation;
    union {
        struct {
            int smp_vcpus;
            int max_vcpus;
        } system;
    };
} qemu_info_t;

struct qemu_plugin_tb;

enum qemu_plugin_op { QEMU_PLUGIN_INLINE_ADD_U64 };

typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t id, struct qemu_plugin_tb *tb);
typedef void (*qemu_plugin_udata_cb_t)(qemu_plugin_id_t id, void *userdata);

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
void qemu_plugin_register_vcpu_tb_exec_inline(struct qemu_plugin_tb *tb, enum qemu_plugin_op op,
                                              void *ptr, uint64_t imm);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb *tb);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void *userdata);

enum { plugin_api_version = 1 };

/* qemu reads this before it calls qemu_plugin_install. */
PLUGIN_EXPORT int qemu_plugin_version = plugin_api_version;

/* The translation callback gets no user data in this API version, so the
 * counter its inline adds point at has to be file scope. */
static uint64_t executed_instructions;

static void count_block(qemu_plugin_id_t id, struct qemu_plugin_tb *block)
{
    (void)id;
    qemu_plugin_register_vcpu_tb_exec_inline(block, QEMU_PLUGIN_INLINE_ADD_U64,
                                             &executed_instructions, qemu_plugin_tb_n_insns(block));
}

static void print_count(qemu_plugin_id_t id, void *counter)
{
    (void)id;
    fprintf(stderr, "insns %" PRIu64 "\n", *(const uint64_t *)counter);
}

static bool api_supported(const qemu_info_t *info)
{
    return info->version.min <= plugin_api_version && plugin_api_version <= info->version.cur;
}

PLUGIN_EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t *info, int argc,
                                      char **argv)
{
    (void)argc;
    (void)argv;
    if (!api_supported(info)) {
        fprintf(stderr, "insn-count: qemu's plugin API %d..%d lacks version %d\n",
                info->version.min, info->version.cur, plugin_api_version);
        return -1;
    }
    qemu_plugin_register_vcpu_tb_trans_cb(id, count_block);
    qemu_plugin_register_atexit_cb(id, print_count, &executed_instructions);
    return 0;
}
