// The official openai npm client against the gateway harness, which answers from the scripted
// fake runtime: a whole completion, a streamed completion and the model list.
//
//   node openai_gateway_client.mjs --client FOLDER --version VERSION --harness PATH --fakes FOLDER
//
// FOLDER holds node_modules/openai (see install-openai-client). Exits 0 when all three calls
// behave, 1 on a failure, and 77 (skipped) when the pinned client is not installed.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import { createRequire } from "node:module";
import os from "node:os";
import path from "node:path";
import readline from "node:readline";

const SKIPPED = 77;

function parseArguments(argv) {
    const options = {};
    for (let i = 0; i < argv.length; i += 2) {
        if (!argv[i].startsWith("--") || i + 1 >= argv.length) {
            throw new Error(`unexpected argument ${argv[i]}`);
        }
        options[argv[i].slice(2)] = argv[i + 1];
    }
    for (const name of ["client", "version", "harness", "fakes"]) {
        if (!options[name]) throw new Error(`--${name} is required`);
    }
    return options;
}

function installedClientVersion(folder) {
    try {
        const manifest = path.join(folder, "node_modules", "openai", "package.json");
        return JSON.parse(fs.readFileSync(manifest, "utf8")).version;
    } catch {
        return undefined;
    }
}

// Starts a child and resolves with the port it prints on its first line.
function startWithPort(command, args, env, children) {
    const child = spawn(command, args, { env, stdio: ["ignore", "pipe", "inherit"] });
    children.push(child);
    return new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error(`${command} reported no port`)), 15000);
        child.on("error", reject);
        child.on("exit", (code) => reject(new Error(`${command} exited with ${code}`)));
        readline.createInterface({ input: child.stdout }).once("line", (line) => {
            clearTimeout(timer);
            resolve(Number.parseInt(line, 10));
        });
    });
}

function runtimeRequests(logFile) {
    return fs
        .readFileSync(logFile, "utf8")
        .split("\n")
        .filter((line) => line.length > 0)
        .map((line) => JSON.parse(line))
        .filter((entry) => entry.method !== undefined);
}

async function main() {
    const options = parseArguments(process.argv.slice(2));
    const installed = installedClientVersion(options.client);
    if (installed !== options.version) {
        console.log(
            `SKIPPED: the openai npm client ${options.version} is not installed in ` +
                `${options.client} (npm could not install it; see install-openai-client).`,
        );
        return SKIPPED;
    }
    const require = createRequire(path.join(options.client, "package.json"));
    const OpenAI = require("openai").default ?? require("openai");

    const work = fs.mkdtempSync(path.join(os.tmpdir(), "vexa-openai-client-"));
    const children = [];
    try {
        const home = path.join(work, "home");
        const data = path.join(work, "data");
        fs.mkdirSync(home);
        fs.mkdirSync(data);
        const env = {
            ...process.env,
            HOME: home,
            XDG_DATA_HOME: path.join(home, ".local/share"),
            XDG_CONFIG_HOME: path.join(home, ".config"),
            XDG_CACHE_HOME: path.join(home, ".cache"),
        };
        const answer = "Hello from the fake runtime";
        const script = {
            routes: {
                "POST /api/chat": [
                    {
                        kind: "ndjson",
                        events: [
                            { message: { role: "assistant", content: answer } },
                            { done: true, eval_count: 7, prompt_eval_count: 3 },
                        ],
                    },
                ],
            },
        };
        const scriptFile = path.join(work, "script.json");
        const logFile = path.join(work, "runtime.jsonl");
        fs.writeFileSync(scriptFile, JSON.stringify(script));

        const runtimePort = await startWithPort(
            "python3",
            [path.join(options.fakes, "fake_runtime.py"), "--log", logFile, "--script", scriptFile],
            env,
            children,
        );
        const gatewayPort = await startWithPort(
            options.harness,
            [
                "--data", data,
                "--endpoint", `http://127.0.0.1:${runtimePort}`,
                "--provider", "ollama",
                "--model", "qwen3:8b",
                "--model", "llama3.2:3b",
            ],
            env,
            children,
        );

        const client = new OpenAI({
            baseURL: `http://127.0.0.1:${gatewayPort}/v1`,
            apiKey: "local-gateway-needs-no-key",
            timeout: 30000,
            maxRetries: 0,
        });

        const completion = await client.chat.completions.create({
            model: "qwen3:8b",
            messages: [{ role: "user", content: "Say hello" }],
        });
        assert.equal(completion.object, "chat.completion");
        assert.equal(completion.model, "qwen3:8b");
        assert.equal(completion.choices.length, 1);
        assert.equal(completion.choices[0].message.role, "assistant");
        assert.equal(completion.choices[0].message.content, answer);
        assert.equal(completion.choices[0].finish_reason, "stop");
        assert.deepEqual(completion.usage, {
            prompt_tokens: 3,
            completion_tokens: 7,
            total_tokens: 10,
        });
        console.log("non-streaming completion: ok");

        const stream = await client.chat.completions.create({
            model: "qwen3:8b",
            messages: [{ role: "user", content: "Say hello again" }],
            stream: true,
        });
        const pieces = [];
        let finishReason;
        for await (const chunk of stream) {
            assert.equal(chunk.object, "chat.completion.chunk");
            pieces.push(chunk.choices[0].delta.content ?? "");
            finishReason = chunk.choices[0].finish_reason ?? finishReason;
        }
        assert.equal(pieces.join(""), answer);
        assert.equal(finishReason, "stop");
        console.log("streaming completion: ok");

        const models = await client.models.list();
        assert.deepEqual(
            models.data.map((model) => [model.id, model.object, model.owned_by]),
            [
                ["qwen3:8b", "model", "vexalumo-ollama"],
                ["llama3.2:3b", "model", "vexalumo-ollama"],
            ],
        );
        console.log("models.list(): ok");

        const sent = runtimeRequests(logFile);
        assert.equal(sent.length, 2);
        assert.deepEqual(
            sent.map((request) => JSON.parse(request.body).messages.at(-1).content),
            ["Say hello", "Say hello again"],
        );
        return 0;
    } finally {
        for (const child of children) child.kill("SIGTERM");
        fs.rmSync(work, { recursive: true, force: true });
    }
}

main().then(
    (status) => process.exit(status),
    (error) => {
        console.error(error);
        process.exit(1);
    },
);
