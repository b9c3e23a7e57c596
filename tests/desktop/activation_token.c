/* Asks the compositor for an xdg-activation token, as a launcher does, and prints it. */
#include "xdg-activation-v1-client-protocol.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wayland-client.h>

/* Both pointers stay null until a callback fills them, and main tests them for null to learn
   whether the compositor offers the global and whether a token came. */
static struct xdg_activation_v1* activation;
static char* token;

static void global(
    void* data, struct wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    (void)data;
    (void)version;
    if (strcmp(interface, xdg_activation_v1_interface.name) == 0)
        activation = wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1);
}

static void global_remove(void* data, struct wl_registry* registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static void done(void* data, struct xdg_activation_token_v1* request, const char* value)
{
    (void)data;
    (void)request;
    /* The string belongs to libwayland and lasts only for this call, so it is copied for main to
       print. */
    token = strdup(value);
}

static const struct wl_registry_listener registry_listener = { global, global_remove };
static const struct xdg_activation_token_v1_listener token_listener = { done };

int main(void)
{
    struct wl_display* display = wl_display_connect(NULL);
    if (!display)
        return 2;
    wl_registry_add_listener(wl_display_get_registry(display), &registry_listener, NULL);
    /* The roundtrip lets global run for the globals announced at connection; before it, activation
       would still be null. */
    wl_display_roundtrip(display);
    if (!activation)
        return 3;
    struct xdg_activation_token_v1* request = xdg_activation_v1_get_activation_token(activation);
    xdg_activation_token_v1_add_listener(request, &token_listener, NULL);
    xdg_activation_token_v1_commit(request);
    /* Dispatch blocks until events arrive, and -1 ends the loop when the connection fails, leaving
       token null for exit code 4. */
    while (!token && wl_display_dispatch(display) != -1) { }
    if (!token)
        return 4;
    printf("%s\n", token);
    wl_display_disconnect(display);
    return 0;
}
