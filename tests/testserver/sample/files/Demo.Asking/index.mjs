// Asks the chat service for the tables of an invoice and answers what it said; a request
// that fails fails the run.
export class Asking extends App {
  async run() {
    const prompt = "Describe needed database tables for requested document type and all additional document " +
                   "types needed. For: invoice.";
    return await Velmoran.openAI("gpt-4o-mini", [{ role: "system", content: prompt }, { role: "user", content: "Invoice" }]);
  }
}
