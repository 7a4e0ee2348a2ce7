# vardeko: `make run` builds and starts the program, `make test` builds and runs every suite.
JOBS ?= $(shell nproc)
BUILD := build

.PHONY: all deps web host run test test-host test-web test-e2e test-windows-resources bench clean

all: web host

deps:
	scripts/install-deps

web:
	cd web && npm run build

host: web
	cmake -S . -B $(BUILD) -G Ninja
	cmake --build $(BUILD) -j $(JOBS)

run: deps all
	$(BUILD)/vardeko

test: deps all
	$(MAKE) test-host test-web test-e2e test-windows-resources

test-host:
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-web:
	cd web && VARDEKO_HEADLESS=$(CURDIR)/$(BUILD)/vardeko-headless npm test

test-windows-resources:
	scripts/check-windows-resources

test-e2e:
	cd e2e && xvfb-run -a --server-args="-screen 0 1280x1024x24" npm test

bench: all
	bench/run

clean:
	rm -rf $(BUILD) dist
