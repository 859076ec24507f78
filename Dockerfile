# gleamcast-cli in a Debian 12 image, for batch conversion on Kubernetes and other container
# engines (docs/batch.md). Build from the repository's root: docker build -t gleamcast .
FROM debian:12
COPY . /src
WORKDIR /src
RUN apt-get update -qq \
  && bash scripts/install-deps.sh \
  && bash scripts/build.sh normal --target gleamcast-cli \
  && install -m 0755 build/normal/cli/gleamcast-cli build/normal/cli/gleamcast-cli-movie /usr/local/bin/ \
  && rm -rf /src/build /root/.cache/ccache /var/lib/apt/lists/*
WORKDIR /data
ENTRYPOINT []
CMD ["gleamcast-cli", "--help"]
