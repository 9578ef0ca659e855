// The official openai npm client as another program on the machine would use the app's gateway:
// one chat completion per question, in order, each awaited before the next.
//
//   node openai_chat_requests.mjs CLIENT_FOLDER BASE_URL MODEL QUESTION...
//
// CLIENT_FOLDER holds node_modules/openai (see install-openai-client). Prints each answer's text
// on a line of its own; exits 1 with the error on standard error when a call fails.
import { createRequire } from "node:module";
import path from "node:path";

async function main() {
    const [clientFolder, baseURL, model, ...questions] = process.argv.slice(2);
    if (!clientFolder || !baseURL || !model || questions.length === 0) {
        throw new Error("usage: openai_chat_requests.mjs CLIENT_FOLDER BASE_URL MODEL QUESTION...");
    }
    const require = createRequire(path.join(clientFolder, "package.json"));
    const OpenAI = require("openai").default ?? require("openai");
    const client = new OpenAI({
        baseURL,
        apiKey: "local-gateway-needs-no-key",
        timeout: 60000,
        maxRetries: 0,
    });
    for (const question of questions) {
        const completion = await client.chat.completions.create({
            model,
            messages: [{ role: "user", content: question }],
        });
        console.log(completion.choices[0].message.content);
    }
}

main().then(
    () => process.exit(0),
    (error) => {
        console.error(error);
        process.exit(1);
    },
);
