# Tourvane: one entry point for building, running and testing the front end (web/), the native
# shell (src/, context/) and the local backend (backend/). See README.md.
SHELL := /bin/bash
.DEFAULT_GOAL := build
BUILD_TYPE ?= RelWithDebInfo
CMAKE_CONFIGURE = cmake -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -Wno-dev

.PHONY: setup setup-debian setup-npm web backend-build backend-server shell-build build backend stop run test bench soak

setup:
	@tools/setup.sh

# The C++ builds need Debian's packages only; npm's come with the front end.
setup-debian:
	@tools/setup.sh debian

setup-npm: setup-debian
	@tools/setup.sh npm

web: setup
	@tools/build-web.sh

# BACKEND_TARGET builds one target only (starting the local backend builds just the server).
backend-build: setup-debian
	@[ -f build/backend/build.ninja ] || $(CMAKE_CONFIGURE) -S backend -B build/backend
	@cmake --build build/backend $(if $(BACKEND_TARGET),--target $(BACKEND_TARGET))

# The shell embeds web/dist, so the front end is built first. SHELL_TARGET builds one target only
# (`make run` builds just the program, not its tests).
shell-build: web
	@[ -f build/shell/build.ninja ] || $(CMAKE_CONFIGURE) -S . -B build/shell
	@cmake --build build/shell $(if $(SHELL_TARGET),--target $(SHELL_TARGET))

build: backend-build shell-build

# Starts the local backend (PostgreSQL under .local/ and the server on 127.0.0.1:54321) in the
# background and writes its address and public key to .local/backend.env; reuses what runs.
backend:
	@$(MAKE) --no-print-directory -j2 setup-npm backend-server
	@bash backend/scripts/local.sh start

# On a fresh machine npm's packages download while the server builds.
backend-server: setup-debian
	@$(MAKE) --no-print-directory backend-build BACKEND_TARGET=tourvane-backend

stop:
	@bash backend/scripts/local.sh stop

# The backend starts before the front end is built so that the build carries its public key.
run: backend
	@$(MAKE) --no-print-directory shell-build SHELL_TARGET=tourvane
	@tools/run-app.sh

test: backend
	@$(MAKE) --no-print-directory build
	@tools/run-tests.sh

# BENCH_SOAK_SECONDS: length of the backend's memory run (5 minutes); shorter while iterating.
BENCH_SOAK_SECONDS ?= 300
bench: backend
	@$(MAKE) --no-print-directory build
	@BENCH_SOAK_SECONDS=$(BENCH_SOAK_SECONDS) bash tools/run-benches.sh

# The chaos run of the offline store for longer: `make soak SEED=7 MINUTES=5`, or a number of steps with
# STEPS=... . The seed and the length decide every step: the same command replays a run step for step, and
# the step log (.local/chaos/seed-SEED-STEPS.steps, or STEP_LOG=file) can be compared line by line.
SEED ?= $(shell date +%s)
MINUTES ?= 5
STEPS ?=
STEP_LOG ?=
# SEEDS="101 102 ..." runs those seeds side by side instead, four at a time, each with a server of its own
# (tools/chaos-seeds.sh; MINUTES or STEPS as above).
SEEDS ?=
soak: backend
	@if [ -n "$(SEEDS)" ]; then bash tools/chaos-seeds.sh -m "$(MINUTES)" $(if $(STEPS),-s "$(STEPS)") $(SEEDS); exit $$?; fi
	@cd web && TOURVANE_CHAOS_SEED=$(SEED) TOURVANE_CHAOS_MINUTES=$(MINUTES) TOURVANE_CHAOS_STEPS=$(STEPS) \
		TOURVANE_CHAOS_STEP_LOG=$(STEP_LOG) TOURVANE_BACKEND_ENV="$(CURDIR)/.local/backend.env" \
		npx vitest run --config store/chaos/vitest.config.ts
