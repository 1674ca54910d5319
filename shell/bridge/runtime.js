// The bridge's runtime, run in the page after the line that sets __tallowin_description:
// builds `backend` with one function per bound operation and settles their promises from
// the answers handed to __tallowin_receive (see page_scripts.hpp). A classic script:
// everything stays inside the function.
(function () {
  "use strict";
  const global = globalThis;
  const description = global.__tallowin_description;
  const pending = new Map();
  // Ids differ between page loads too, so an answer meant for a page before a reload
  // cannot settle a call of this one.
  const loadPrefix = (function () {
    const words = new Uint32Array(2);
    if (global.crypto && typeof global.crypto.getRandomValues === "function") {
      global.crypto.getRandomValues(words);
    } else {
      words[0] = Math.floor(Math.random() * 4294967296);
      words[1] = Date.now() % 4294967296;
    }
    return words[0].toString(36) + words[1].toString(36);
  })();
  let counter = 0;

  function nextId() {
    let id;
    do {
      counter += 1;
      id = loadPrefix + "-" + counter;
    } while (pending.has(id));
    return id;
  }

  function call(method, params) {
    return new Promise(function (resolve, reject) {
      const id = nextId();
      pending.set(id, { resolve: resolve, reject: reject });
      try {
        // A messaging script that can carry a call more cheaply than as one JSON text takes
        // it as it stands (see the browser host's); it must send what the text would say.
        if (typeof global.__tallowin_send_call === "function") {
          global.__tallowin_send_call(id, method, params);
        } else {
          global.__tallowin_send(JSON.stringify({ id: id, method: method, params: params }));
        }
      } catch (error) {
        pending.delete(id);
        reject(String(error));
      }
    });
  }

  function receive(answerText) {
    let answer;
    try {
      answer = JSON.parse(answerText);
    } catch (error) {
      return;
    }
    if (answer === null || typeof answer !== "object" || typeof answer.id !== "string") return;
    const entry = pending.get(answer.id);
    if (entry === undefined) return;
    pending.delete(answer.id);
    if (typeof answer.error === "string" && answer.error !== "") {
      entry.reject(answer.error);
    } else {
      entry.resolve(answer.result === undefined ? null : answer.result);
    }
  }

  function objectIn(parent, name) {
    const existing = parent[name];
    if (existing !== null && (typeof existing === "object" || typeof existing === "function")) {
      return existing;
    }
    const created = {};
    parent[name] = created;
    return created;
  }

  function operationFunction(method) {
    return function () {
      return call(method, Array.prototype.slice.call(arguments));
    };
  }

  const root = objectIn(global, "backend");
  for (const nameSpace of Object.keys(description)) {
    const spaceObject = objectIn(root, nameSpace);
    for (const typeName of Object.keys(description[nameSpace])) {
      const typeObject = objectIn(spaceObject, typeName);
      for (const operation of Object.keys(description[nameSpace][typeName])) {
        typeObject[operation] = operationFunction(nameSpace + "." + typeName + "." + operation);
      }
    }
  }
  global.__tallowin_receive = receive;
})();
